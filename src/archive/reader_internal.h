#pragma once
// The archive reader's handle and the steps its public functions share. Not for use outside
// src/archive/reader_*.cpp.
//
// Every position below is counted from the source's start position and kept in 64 bits, so a source
// near the 4 GiB limit never wraps; the source size itself is refused at open when it does not fit in
// 32 bits.

#include <sys/types.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_reader.h"

namespace reader {

// Input is read, and files are written, in pieces of this size.
inline constexpr std::uint32_t kPieceSize = 16384;

// Where the bytes come from: a memory block or a file descriptor.
struct Source {
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source();

  const unsigned char* memory = nullptr;
  int fd = -1;
  bool ownsFd = false;
  off_t start = 0;         // the descriptor's position at open; 0 for memory
  std::uint32_t size = 0;  // bytes from the start position to the end
};

// Attaches the source named by `kind` (AR_OPEN_MEMORY, AR_OPEN_FILE or AR_OPEN_HANDLE). Returns an AR_*
// code; on failure nothing stays open.
std::int32_t AttachSource(Source& source, const void* where, std::uint32_t length, std::uint32_t kind,
                          bool wideNames);

// Reads up to `count` bytes at `offset`, fewer only at the end of the source. Returns the number read,
// or -1 with errno set.
std::int64_t ReadSourceAt(const Source& source, std::uint64_t offset, void* buffer, std::uint32_t count);

// The file-system path of a caller's name: wide text, or ISO-8859-1 bytes. AR_OK, AR_ERR_OPEN for a
// null name, AR_ERR_MEMORY.
std::int32_t FsPathOfName(const void* name, bool wide, std::string& path);
// The same for an unpack target, whose folders the codec's callers may separate with '\' as well.
std::int32_t FsPathOfTarget(const void* name, bool wide, std::string& path);

// Container recognition on a freshly attached source: the end-record search, then the gzip check.
std::int32_t RecogniseContainer(ArchiveReaderState& reader);

// A ZIP central file header after its signature. Only raw mode fills it (method 8, the rest zero);
// it is kept whole so that selecting container items can be added without reshaping the handle.
struct CentralFields {
  std::uint16_t versionMadeBy;
  std::uint16_t versionNeeded;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint16_t dosTime;
  std::uint16_t dosDate;
  std::uint32_t crc32;
  std::uint32_t compressedSize;
  std::uint32_t uncompressedSize;
  std::uint16_t nameLength;
  std::uint16_t extraLength;
  std::uint16_t commentLength;
  std::uint16_t startDisk;
  std::uint16_t internalAttributes;
  std::uint32_t externalAttributes;
  std::uint32_t localHeaderOffset;  // counted from the start position
};

// The state of the item while it is being unpacked; its presence is the partially-read mark.
struct ItemReadState {
  ItemReadState() = default;
  ItemReadState(const ItemReadState&) = delete;
  ItemReadState& operator=(const ItemReadState&) = delete;
  ~ItemReadState();

  std::unique_ptr<unsigned char[]> input;
  z_stream inflater{};
  bool inflaterReady = false;
  std::uint64_t nextInputOffset = 0;
  std::uint32_t compressedLeft = 0;
  std::uint32_t uncompressedLeft = 0;
};

enum class Mode { Container, SingleStream };

// Allocates the per-item state and positions it at the current item's data. AR_OK or an error code.
std::int32_t OpenItem(ArchiveReaderState& reader, const ArchiveEntry& entry);
// Produces at most `room` bytes into `out` and returns how many. On failure it sets
// reader.lastResult and returns 0 (bytes already placed in `out` stay there).
std::uint32_t ReadItem(ArchiveReaderState& reader, unsigned char* out, std::uint32_t room);
// Releases the per-item state and deselects the item.
void DropItem(ArchiveReaderState& reader);

// The unpack targets behind ArchiveReaderUnpack; both check the handle themselves.
std::int32_t UnpackIntoBuffer(ArchiveReader reader, void* buffer, std::uint32_t length, ArchiveEntry* entry);
std::int32_t UnpackIntoFile(ArchiveReader reader, const void* target, ArchiveEntry* entry, std::uint32_t flags);

// Creates every folder of `path` up to its last '/', and the whole path too when `includeLast`.
// A folder that exists already is no error. `path` is borrowed for cutting and comes back unchanged.
bool CreateFolders(std::string& path, bool includeLast);
// Sets access and modification times from Windows file times; a zero time leaves that time alone.
bool ApplyFileTimes(int fd, const ArchiveEntry& entry);

}  // namespace reader

struct ArchiveReaderState {
  reader::Source source;
  reader::Mode mode = reader::Mode::Container;
  std::uint32_t itemCount = 0;
  std::int64_t startCorrection = 0;
  std::uint32_t centralOffset = 0;
  std::uint16_t commentLength = 0;
  std::int32_t currentItem = -1;
  // Kept for the traditional decryption of container items, which nothing can select yet.
  std::unique_ptr<char[]> password;
  reader::CentralFields item{};
  std::unique_ptr<reader::ItemReadState> reading;
  std::unique_ptr<unsigned char[]> output;  // for unpacking into files; made on first use
  std::int32_t lastResult = AR_OK;
};
