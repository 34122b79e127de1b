#pragma once
// The archive writer's state and the steps its public functions are built from. Only the writer's own
// sources (and its tests) include this; callers use archive_writer.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_writer.h"

// Codes that only the message table and ArchiveWriterGetMemory know.
inline constexpr std::int32_t AW_ERR_NOT_FOUND = 0x00000500;
inline constexpr std::int32_t AW_ERR_MORE = 0x00000600;
inline constexpr std::int32_t AW_ERR_CORRUPT = 0x00000700;
inline constexpr std::int32_t AW_ERR_NOT_MEMORY = 0x00020000;
inline constexpr std::int32_t AW_ERR_ENDED = 0x00050000;
inline constexpr std::int32_t AW_ERR_MISSIZE = 0x00060000;
inline constexpr std::int32_t AW_ERR_PARTIAL = 0x00070000;
inline constexpr std::int32_t AW_ERR_NOT_INITED = 0x01000000;
inline constexpr std::int32_t AW_ERR_FLATE = 0x05000000;

inline constexpr std::uint32_t kWriterTag = 0x57524954;  // "WRIT": tells writer handles from others
inline constexpr std::size_t kWriterBufferSize = 16384;
// The name-length field of a ZIP header holds 16 bits; a name inside an archive is relative, so no
// path limit of a file system applies to it.
inline constexpr std::size_t kMaxEntryNameBytes = 65535;
inline constexpr std::size_t kMaxEntries = 65535;
inline constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;
inline constexpr std::uint32_t kFolderAttributes = 0x41C00010;
inline constexpr std::uint32_t kStreamAttributes = 0x80000000;  // memory blocks and non-disk handles
inline constexpr std::uint16_t kVersionMadeBy = 0x0B17;
inline constexpr std::uint16_t kVersionNeeded = 20;
inline constexpr std::uint16_t kFlagDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagMaximum = 0x0002;
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kLocalExtraSize = 17;
inline constexpr std::size_t kCentralExtraSize = 9;
inline constexpr std::size_t kDescriptorSize = 16;
inline constexpr std::size_t kEndRecordSize = 22;
// Room for any header of an entry with a name of `nameBytes` bytes: the central form is the longest.
inline constexpr std::size_t HeaderRoom(std::size_t nameBytes) {
  return kCentralHeaderSize + nameBytes + kLocalExtraSize;
}

// Times of one entry: the extended-timestamp values and the DOS time and date.
struct EntryTimes {
  std::uint32_t lastWrite = 0;
  std::uint32_t lastAccess = 0;
  std::uint32_t creation = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
};

// One central-directory record. The extra fields follow from `times`; there is never a comment.
struct WriterRecord {
  std::uint16_t centralFlags = kFlagDescriptor;
  std::uint16_t localFlags = kFlagDescriptor;
  std::uint16_t method = kMethodDeflate;
  EntryTimes times;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;
  std::string name;  // ISO-8859-1, '/' separated
  bool timestampFields = true;  // false only for ArchiveWriterAddPlainStored: no extra field at all
};

struct WriterOutput {
  int fd = -1;                        // the created file or the duplicate; -1 for memory
  std::uint8_t* memory = nullptr;     // memory output: the caller's block or the writer's area
  std::uint32_t capacity = 0;
  bool ownsMemory = false;            // the writer obtained the area and may enlarge it
  bool positionable = false;
  std::uint64_t start = 0;            // the output's position when the writer was created
  std::uint64_t written = 0;          // bytes written, counted from `start`
};

struct WriterSource {
  int fd = -1;
  bool ownsFd = false;
  const std::uint8_t* memory = nullptr;
  std::uint32_t memoryLength = 0;
  std::uint32_t memoryPosition = 0;
  std::uint32_t attributes = 0;
  std::uint32_t size = kUnknownSize;
  EntryTimes times;
  std::uint32_t crc = 0;
  std::uint64_t bytesRead = 0;
};

struct ArchiveWriterState {
  std::uint32_t tag = kWriterTag;
  WriterOutput output;
  std::int32_t failure = AW_OK;  // recorded failure; every later addition answers AW_ERR_EARLIER
  bool finished = false;
  std::vector<WriterRecord> records;
  std::uint8_t buffer[kWriterBufferSize];  // copy buffer for stored data, output buffer of the compressor
};

// AW_OK for a writer handle, AW_ERR_ARGS for null, AW_ERR_WRONG_HANDLE for anything else. Reads only the
// tag, so any pointer to at least four readable bytes may be passed.
std::int32_t CheckWriterHandle(const ArchiveWriterState* writer);

// --- output (writer_output.cpp) ---
// Appends bytes at the end of what has been written. A memory output that cannot hold them records its
// failure on the writer and returns it; a failed system write returns AW_ERR_WRITE with errno set.
std::int32_t OutputAppend(ArchiveWriterState& writer, const void* data, std::size_t size);
// Overwrites bytes already written, `offset` counted from the start position (positionable outputs).
std::int32_t OutputRewrite(ArchiveWriterState& writer, std::uint64_t offset, const void* data,
                           std::size_t size);
// False when closing the output's descriptor failed (errno set).
bool OutputRelease(WriterOutput& output);

// --- names (writer_name.cpp) ---
// The entry name in ISO-8859-1. AW_ERR_ARGS when the name does not convert or is longer than
// kMaxEntryNameBytes.
std::int32_t ConvertEntryName(const wchar_t* name, std::string& out);
// '/' separators and, for a folder, a trailing '/'; false when the slash makes the name too long.
bool NormaliseEntryName(std::string& name, bool folder);
// True when the name ends in the suffix of another archive format, whose data is stored as it is.
bool HasStoredSuffix(std::string_view name);
// True when the name bytes are well-formed UTF-8 holding at least one non-ASCII character.
bool IsUtf8BeyondAscii(std::string_view name);

// --- times (writer_time.cpp) ---
EntryTimes TimesOfFile(std::int64_t lastWrite, std::int64_t lastAccess, std::int64_t creation);
EntryTimes TimesOfNow();
// A Unix time with its local calendar year held to 1970..2037 (time of day kept).
std::uint32_t ClampedUnixTime(std::int64_t time);
// DOS time (low half) and date (high half) of a Unix time in local time, held to 1980..2107.
std::uint32_t DosDateTime(std::int64_t time);

// --- sources (writer_source.cpp) ---
// The DOS attribute bits and the Unix type and owner bits of a file with this mode and name.
std::uint32_t ExternalAttributesOf(unsigned mode, std::string_view fileName);
std::int32_t AttachSource(WriterSource& source, const void* from, std::uint32_t length, std::int32_t kind);
// Reads up to `size` bytes, counting them into the CRC-32 and bytesRead. Returns the count (0 at the
// end) or -1 with errno set; a source that grows to 4 GiB fails with EFBIG.
long ReadSource(WriterSource& source, std::uint8_t* into, std::size_t size);
void ReleaseSource(WriterSource& source);

// --- entry data (writer_data.cpp) ---
// Write the source's data to the output; the count of data bytes written goes to `dataBytes`.
std::int32_t WriteDeflated(ArchiveWriterState& writer, WriterSource& source, std::uint32_t& dataBytes);
std::int32_t WriteStored(ArchiveWriterState& writer, WriterSource& source, std::uint32_t& dataBytes);

// --- layout (writer_layout.cpp) ---
// Each writes the structure into `out` (at least HeaderRoom(name size) bytes) and returns its length.
std::size_t PutLocalHeader(const WriterRecord& record, std::uint8_t* out);
std::size_t PutCentralHeader(const WriterRecord& record, std::uint8_t* out);
std::size_t PutDescriptor(const WriterRecord& record, std::uint8_t* out);
std::size_t PutEndRecord(std::uint16_t entries, std::uint32_t directorySize, std::uint32_t directoryOffset,
                         std::uint8_t* out);

// --- finishing (writer_close.cpp) ---
// Writes the central directory and the end record unless the archive is finished; marks it finished.
std::int32_t FinishArchive(ArchiveWriterState& writer);

// Keeps errno across cleanup calls, so a failure reports the system call that caused it.
class ErrnoKeeper {
 public:
  ErrnoKeeper();
  ~ErrnoKeeper();
  ErrnoKeeper(const ErrnoKeeper&) = delete;
  ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

 private:
  int saved_;
};
