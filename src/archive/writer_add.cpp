// Adding one entry: local header, data, then the final local header or a data descriptor.

#include <cerrno>
#include <new>
#include <vector>

#include "archive/writer_internal.h"
#include "archive/writer_plain_entry.h"

namespace {

// Releases the source on each way out of AddEntry, exceptions included. It is set up before
// AttachSource, so a source whose attaching failed is released too.
class SourceGuard {
 public:
  explicit SourceGuard(WriterSource& source) : source_(source) {}
  ~SourceGuard() { ReleaseSource(source_); }
  SourceGuard(const SourceGuard&) = delete;
  SourceGuard& operator=(const SourceGuard&) = delete;

 private:
  WriterSource& source_;
};

// Fills in what is known before any data is read. Only a stored entry of known size can announce
// its compressed size; otherwise it starts at 0 and AddEntry sets it after the data. The offset is
// right only while nothing of this entry has been written.
WriterRecord FirstRecord(const ArchiveWriterState& writer, const WriterSource& source, std::string name,
                         std::uint16_t method) {
  WriterRecord record;
  record.name = std::move(name);
  record.method = method;
  record.times = source.times;
  record.compressedSize = (method == kMethodStored && source.size != kUnknownSize) ? source.size : 0;
  record.uncompressedSize = source.size;
  record.externalAttributes = source.attributes;
  record.localHeaderOffset = static_cast<std::uint32_t>(writer.output.written + writer.output.start);
  if (IsUtf8BeyondAscii(record.name)) {
    record.centralFlags |= kFlagUtf8Name;
    record.localFlags |= kFlagUtf8Name;
  }
  return record;
}

std::int32_t WriteData(ArchiveWriterState& writer, WriterSource& source, bool folder, std::uint16_t method,
                       std::uint32_t& dataBytes) {
  dataBytes = 0;
  if (folder) return AW_OK;
  return method == kMethodStored ? WriteStored(writer, source, dataBytes)
                                 : WriteDeflated(writer, source, dataBytes);
}

// The sizes are known now: the local header is written again in its final form.
std::int32_t FinishInPlace(ArchiveWriterState& writer, WriterRecord& record, std::uint64_t headerAt) {
  // Example for a deflated entry with a UTF-8 name: 0x0808 loses the descriptor bit, giving
  // 0x0800, and kFlagMaximum then makes it 0x0802.
  if ((record.centralFlags & 0x0001) == 0) record.centralFlags &= static_cast<std::uint16_t>(~kFlagDescriptor);
  if (record.method == kMethodDeflate) record.centralFlags |= kFlagMaximum;
  record.localFlags = record.centralFlags;
  // The new header must be as long as the first one, or it would run into the entry's data; name
  // and timestampFields therefore must not change in between.
  std::vector<std::uint8_t> header(HeaderRoom(record.name.size()));
  return OutputRewrite(writer, headerAt, header.data(), PutLocalHeader(record, header.data()));
}

std::int32_t FinishWithDescriptor(ArchiveWriterState& writer, WriterRecord& record,
                                  std::uint32_t announcedCompressedSize) {
  // A stored entry's size cannot be corrected afterwards: readers find its end by the local header.
  if (record.method == kMethodStored && record.compressedSize != announcedCompressedSize) return AW_ERR_CHANGED;
  std::uint8_t descriptor[kDescriptorSize];
  if (const std::int32_t rc = OutputAppend(writer, descriptor, PutDescriptor(record, descriptor)); rc != AW_OK)
    return rc;
  // The local header is already out and keeps its descriptor bit, so the central record has to
  // carry the same flags.
  record.centralFlags = record.localFlags;
  return AW_OK;
}

// `plain`: stored whatever the name, without extra fields (ArchiveWriterAddPlainStored).
std::int32_t AddEntry(ArchiveWriterState& writer, const wchar_t* name, const void* from, std::uint32_t length,
                      std::int32_t kind, bool plain) {
  std::string entryName;
  if (const std::int32_t rc = ConvertEntryName(name, entryName); rc != AW_OK) return rc;
  if (writer.failure != AW_OK) return AW_ERR_EARLIER;
  if (writer.finished) return AW_ERR_ENDED;
  // The end record counts entries in 16 bits.
  if (entryName.empty() || writer.records.size() >= kMaxEntries) return AW_ERR_ARGS;
  const bool folder = kind == AW_FOLDER;
  if (!NormaliseEntryName(entryName, folder)) return AW_ERR_ARGS;
  const std::uint16_t method = plain || folder || HasStoredSuffix(entryName) ? kMethodStored : kMethodDeflate;

  WriterSource source;
  const SourceGuard release(source);
  if (const std::int32_t rc = AttachSource(source, from, length, kind); rc != AW_OK) return rc;
  WriterRecord record = FirstRecord(writer, source, std::move(entryName), method);
  // Must be set before the header is laid out, since it decides whether the entry gets extra
  // fields.
  record.timestampFields = !plain;
  const std::uint32_t announcedCompressedSize = record.compressedSize;

  // Counted from the output's start, as OutputRewrite expects, while localHeaderOffset includes
  // that start: for the first entry in a file taken over at position 100 the two are 0 and 100.
  const std::uint64_t headerAt = writer.output.written;
  std::vector<std::uint8_t> header(HeaderRoom(record.name.size()));
  if (const std::int32_t rc = OutputAppend(writer, header.data(), PutLocalHeader(record, header.data())); rc != AW_OK)
    return rc;

  std::uint32_t dataBytes = 0;
  const std::int32_t dataRc = WriteData(writer, source, folder, method, dataBytes);
  // A failure recorded on the writer wins over the data step's own code, so the caller learns why
  // the output stopped.
  if (writer.failure != AW_OK) return writer.failure;
  if (dataRc != AW_OK) return dataRc;
  record.crc = source.crc;
  record.compressedSize = dataBytes;
  // ReadSource fails when a source grows to 4 GiB, so the count fits in 32 bits. It replaces
  // kUnknownSize where the size was not known beforehand.
  record.uncompressedSize = static_cast<std::uint32_t>(source.bytesRead);

  const std::int32_t rc = writer.output.positionable ? FinishInPlace(writer, record, headerAt)
                                                     : FinishWithDescriptor(writer, record, announcedCompressedSize);
  if (writer.failure != AW_OK) return writer.failure;
  if (rc != AW_OK) return rc;
  // Added last, so the central directory lists only entries written in full; whatever a failed
  // entry has already put into the output stays unlisted.
  writer.records.push_back(std::move(record));
  return AW_OK;
}

std::int32_t CheckedAddEntry(ArchiveWriter writer, const wchar_t* name, const void* source, std::uint32_t length,
                             std::int32_t kind, bool plain) {
  if (const std::int32_t rc = CheckWriterHandle(writer); rc != AW_OK) return rc;
  try {
    return AddEntry(*writer, name, source, length, kind, plain);
  } catch (const std::bad_alloc&) {
    // The stack is already unwound here, so releasing the source cannot overwrite this value.
    errno = ENOMEM;
    return AW_ERR_MEMORY;
  }
}

}  // namespace

std::int32_t ArchiveWriterAdd(ArchiveWriter writer, const wchar_t* name, const void* source, std::uint32_t length,
                              std::int32_t kind) {
  return CheckedAddEntry(writer, name, source, length, kind, false);
}

std::int32_t ArchiveWriterAddPlainStored(ArchiveWriter writer, const wchar_t* name, const void* source,
                                         std::uint32_t length, std::int32_t kind) {
  return CheckedAddEntry(writer, name, source, length, kind, true);
}
