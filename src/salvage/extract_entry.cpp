// One entry from the damaged file to its target. Memory stays bounded whatever sizes the header claims:
// bytes move in fixed-size pieces, and the inflated data goes to a file that replaces the target only
// once the whole uncompressed size was produced.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "archive/archive_reader.h"
#include "archive/wide_text.h"
#include "package/file_io.h"
#include "salvage/entry_extraction.h"
#include "salvage/inflated_prefix.h"
#include "salvage/working_folder.h"

namespace {

constexpr std::size_t kInflateBufferSize = 1 << 20;

bool IsStoredCopy(const SalvageEntry& entry) {
  return entry.compressedSize == entry.uncompressedSize && entry.compressedSize != 0;
}

// Only bytes that are in the damaged file are copied: a stored entry cut short is skipped, never padded.
void CopyStored(const SalvageEntry& entry, int damaged, const std::wstring& targetPath) {
  PendingFile target(targetPath);
  if (!target.valid()) return;
  if (CopyRange(damaged, entry.dataOffset, entry.compressedSize, target.fd()) != static_cast<long long>(entry.compressedSize)) return;
  target.Commit();
}

// The entry's compressed bytes in a fresh "OPC" file of the private temporary folder, removed when the
// entry is done.
class CompressedCopy {
 public:
  CompressedCopy(const SalvageEntry& entry, int damaged) {
    std::wstring folder, error;
    if (!PrivateTempFolder(folder, error)) return;
    UniqueFd file = CreateUniqueFile(ToFsPath(folder) + "/OPC", ".tmp", 0600, path_);
    // Data cut off by the end of the damaged file is copied as far as it goes; the reader then reports
    // the stream as damaged.
    if (file.valid() && CopyRange(damaged, entry.dataOffset, entry.compressedSize, file.get()) >= 0 && file.Close())
      ready_ = true;
  }
  ~CompressedCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  CompressedCopy(const CompressedCopy&) = delete;
  CompressedCopy& operator=(const CompressedCopy&) = delete;

  bool ready() const { return ready_; }
  std::wstring widePath() const { return FromUtf8(path_); }

 private:
  std::string path_;
  bool ready_ = false;
};

// Repeated unpacks into a bounded buffer; true only when the reader finished with AR_OK after exactly
// `entry.uncompressedSize` bytes.
bool InflateInto(ArchiveReader reader, const SalvageEntry& entry, int out) {
  std::vector<unsigned char> buffer(kInflateBufferSize);
  ArchiveEntry request{};
  request.compressedSize = entry.compressedSize;
  request.uncompressedSize = entry.uncompressedSize;
  std::uint64_t produced = 0;
  std::int32_t rc;
  do {
    rc = ArchiveReaderUnpackToBuffer(reader, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &request);
    if (rc != AR_OK && rc != AR_MORE_DATA) return false;
    const std::uint32_t chunk = request.compressedSize;  // after an unpack: bytes produced
    if (chunk > buffer.size() || produced + chunk > entry.uncompressedSize) return false;
    if (chunk != 0 && !WriteAll(out, buffer.data(), chunk)) return false;
    produced += chunk;
  } while (rc == AR_MORE_DATA && request.compressedSize != 0);
  return rc == AR_OK && produced == entry.uncompressedSize;
}

// True when the whole entry was written.
bool Inflate(const SalvageEntry& entry, int damaged, const std::wstring& targetPath) {
  CompressedCopy compressed(entry, damaged);
  if (!compressed.ready()) return false;
  ArchiveReader reader = nullptr;
  const std::wstring rawPath = compressed.widePath();
  if (ArchiveReaderOpenRaw(&reader, rawPath.c_str(), nullptr) != AR_OK) return false;
  PendingFile target(targetPath);
  const bool complete = target.valid() && InflateInto(reader, entry, target.fd());
  ArchiveReaderClose(reader);
  return complete && target.Commit();
}

}  // namespace

void ExtractEntry(const SalvageEntry& entry, const std::wstring& damagedPath, const std::wstring& targetPath) {
  if (entry.compressedSize == 0 && entry.uncompressedSize == 0) return;
  UniqueFd damaged = OpenForReading(damagedPath);
  if (!damaged.valid()) return;
  if (IsStoredCopy(entry)) {
    CopyStored(entry, damaged.get(), targetPath);
    return;
  }
  // An XML entry whose stream fails part way, or whose size was lost with its data descriptor, keeps
  // what inflated before the damage; the XML rescue mends it. Any other entry of unknown size cannot be
  // told complete and is left out.
  const bool xml = IsXmlEntryName(targetPath);
  if (entry.uncompressedSize == 0 && entry.compressedSize != 0) {
    if (xml) KeepInflatedPrefix(entry, damaged.get(), targetPath);
    return;
  }
  if (!Inflate(entry, damaged.get(), targetPath) && xml) KeepInflatedPrefix(entry, damaged.get(), targetPath);
}
