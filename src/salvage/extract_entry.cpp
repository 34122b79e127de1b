// One entry from the damaged file to its target. Memory stays bounded whatever sizes the header claims:
// bytes move in fixed-size pieces, and the inflated data goes to a file that replaces the target only
// once the whole uncompressed size was produced. Damaged data is skipped quietly; a failure of the
// system (a full disk, a file size limit, a name the file system refuses) is handed back in its words.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "archive/archive_reader.h"
#include "archive/wide_text.h"
#include "package/file_io.h"
#include "salvage/restore/bit_restoration.h"
#include "salvage/entry_extraction.h"
#include "salvage/found_size_check.h"
#include "salvage/inflated_prefix.h"
#include "salvage/working_folder.h"

namespace {

constexpr std::size_t kInflateBufferSize = 1 << 20;
// The first piece an inflate fills; it doubles, up to kInflateBufferSize, while the stream fills it whole.
constexpr std::size_t kFirstInflatePiece = 64 * 1024;

bool IsStoredCopy(const SalvageEntry& entry) {
  return entry.compressedSize == entry.uncompressedSize && entry.compressedSize != 0;
}

// The system's words for the error of the call that just failed.
std::wstring LastError() { return SystemErrorText(errno); }

CrcVerdict VerdictOf(bool matches) { return matches ? CrcVerdict::Matches : CrcVerdict::Contradicts; }

// Only bytes that are in the damaged file are copied: a stored entry cut short is skipped, never padded.
// A copy that disagrees with its CRC-32 may owe it to one flipped bit; restored or not, the CRC-32
// judges what is kept.
std::wstring CopyStored(const SalvageEntry& entry, int damaged, const std::wstring& targetPath,
                        const std::function<bool()>& keepGoing, BitRestoration* restoration, CrcVerdict& verdict) {
  PendingFile target(targetPath);
  if (!target.valid()) return LastError();
  const long long copied = CopyRange(damaged, entry.dataOffset, entry.compressedSize, target.fd(), keepGoing);
  if (copied < 0) return LastError();
  if (copied != static_cast<long long>(entry.compressedSize)) return {};
  std::uint32_t crc = 0;
  if (entry.crcKnown && FdCrc(target.fd(), crc)) {
    const bool restored = crc != entry.crc32 && restoration && restoration->RestoreStored(entry, target.fd());
    verdict = VerdictOf(crc == entry.crc32 || restored);
  }
  if (target.Commit(PendingFile::Replace::RemovingFirst)) return {};
  verdict = CrcVerdict::NotJudged;
  return LastError();
}

// The entry's compressed bytes in a fresh "OPC" file of the private temporary folder, removed when the
// entry is done.
class CompressedCopy {
 public:
  CompressedCopy(const SalvageEntry& entry, int damaged, const std::function<bool()>& keepGoing) {
    std::wstring folder;
    if (!PrivateTempFolder(folder, error_)) return;
    UniqueFd file = CreateUniqueFile(ToFsPath(folder) + "/OPC", ".tmp", 0600, path_);
    // Data cut off by the end of the damaged file is copied as far as it goes; the reader then reports
    // the stream as damaged.
    if (file.valid() && CopyRange(damaged, entry.dataOffset, entry.compressedSize, file.get(), keepGoing) >= 0 &&
        file.Close())
      ready_ = !keepGoing || keepGoing();  // a copy cut short by a stop is no stream to inflate
    else
      error_ = LastError();
  }
  ~CompressedCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  CompressedCopy(const CompressedCopy&) = delete;
  CompressedCopy& operator=(const CompressedCopy&) = delete;

  bool ready() const { return ready_; }
  // Why the copy could not be made, when it could not.
  const std::wstring& error() const { return error_; }
  std::wstring widePath() const { return FromUtf8(path_); }

 private:
  std::string path_;
  std::wstring error_;
  bool ready_ = false;
};

// Repeated unpacks into a bounded buffer; true only when the reader finished with AR_OK after exactly
// `entry.uncompressedSize` bytes, whose CRC-32 is then `crc`. A write that fails sets `writeError`.
bool InflateInto(ArchiveReader reader, const SalvageEntry& entry, int out, std::wstring& writeError,
                 std::uint32_t& crc, const std::function<bool()>& keepGoing) {
  // No bigger than the entry claims: a fresh megabyte for every small part cost more in page faults than
  // the inflating itself. Nor than the stream has shown it gives: a damaged header claims any size, and a
  // stream that ends after a few KiB never needs the megabyte it claimed.
  const std::size_t largest = std::clamp<std::size_t>(entry.uncompressedSize, 1, kInflateBufferSize);
  RawBuffer buffer(std::min(largest, kFirstInflatePiece));
  ArchiveEntry request{};
  request.compressedSize = entry.compressedSize;
  request.uncompressedSize = entry.uncompressedSize;
  std::uint64_t produced = 0;
  std::int32_t rc;
  do {
    if (keepGoing && !keepGoing()) return false;
    rc = ArchiveReaderUnpackToBuffer(reader, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &request);
    if (rc != AR_OK && rc != AR_MORE_DATA) return false;
    const std::uint32_t chunk = request.compressedSize;  // after an unpack: bytes produced
    if (chunk > buffer.size() || produced + chunk > entry.uncompressedSize) return false;
    crc = static_cast<std::uint32_t>(crc32(crc, buffer.data(), static_cast<uInt>(chunk)));
    if (chunk != 0 && !WriteAll(out, buffer.data(), chunk)) {
      writeError = LastError();
      return false;
    }
    produced += chunk;
    if (chunk == buffer.size() && buffer.size() < largest) buffer = RawBuffer(std::min(buffer.size() * 2, largest));
  } while (rc == AR_MORE_DATA && request.compressedSize != 0);
  return rc == AR_OK && produced == entry.uncompressedSize;
}

// True when the whole entry was written, its output's CRC-32 in `crc`; a failure of the system sets
// `failure`.
bool Inflate(const SalvageEntry& entry, int damaged, const std::wstring& targetPath, std::wstring& failure,
             std::uint32_t& crc, const std::function<bool()>& keepGoing) {
  CompressedCopy compressed(entry, damaged, keepGoing);
  if (!compressed.ready()) {
    failure = compressed.error();
    return false;
  }
  ArchiveReader reader = nullptr;
  const std::wstring rawPath = compressed.widePath();
  if (ArchiveReaderOpenRaw(&reader, rawPath.c_str(), nullptr) != AR_OK) return false;
  PendingFile target(targetPath);
  if (!target.valid()) {
    failure = LastError();
    ArchiveReaderClose(reader);
    return false;
  }
  const bool complete = InflateInto(reader, entry, target.fd(), failure, crc, keepGoing);
  ArchiveReaderClose(reader);
  if (!complete) return false;
  if (target.Commit(PendingFile::Replace::RemovingFirst)) return true;
  failure = LastError();
  return false;
}

// ExtractEntry's steps; `verdict` is set for every file written.
std::wstring ExtractJudged(const SalvageEntry& entry, const std::wstring& damagedPath, const std::wstring& targetPath,
                           const std::function<bool()>& keepGoing, BitRestoration* restoration, CrcVerdict& verdict) {
  if (entry.compressedSize == 0 && entry.uncompressedSize == 0) return {};
  UniqueFd damaged = OpenForReading(damagedPath);
  if (!damaged.valid()) return LastError();
  if (IsStoredCopy(entry)) return CopyStored(entry, damaged.get(), targetPath, keepGoing, restoration, verdict);
  // An XML entry whose stream fails part way, or whose size was lost with its data descriptor, keeps
  // what inflated before the damage; the XML rescue mends it. Any other entry of unknown size is kept
  // when its stream ends whole. A write the system refused is reported, not rescued.
  const bool xml = IsXmlEntryName(targetPath);
  if (entry.uncompressedSize == 0 && entry.compressedSize != 0) {
    std::uint32_t crc = 0;
    if (InflateOfUnknownSize(entry, damaged.get(), targetPath) && entry.crcKnown && FileCrc(targetPath, crc))
      verdict = VerdictOf(crc == entry.crc32);
    return {};
  }
  std::wstring failure;
  std::uint32_t crc = 0;
  const bool complete = Inflate(entry, damaged.get(), targetPath, failure, crc, keepGoing);
  const auto stopped = [&keepGoing] { return keepGoing && !keepGoing(); };
  if (complete && entry.crcKnown) verdict = VerdictOf(crc == entry.crc32);
  const bool disagrees = entry.crcKnown && (!complete || crc != entry.crc32);
  // A flipped bit in the size field cuts the stream short or runs it out early: the stream's own end
  // and the CRC-32 decide what the entry is.
  if (failure.empty() && disagrees && !stopped() && InflateWholeStreamProvedByCrc(entry, damaged.get(), targetPath)) {
    verdict = CrcVerdict::MatchesAtAnotherSize;
    return {};
  }
  // A stream that failed, ended short or inflated to another CRC-32 may owe it all to one flipped bit;
  // a restored entry replaces what was written. A stop leaves the entry as it is.
  const bool restorable = restoration && disagrees;
  if (!failure.empty() || (complete && !restorable) || (!restorable && !xml)) return failure;
  if (stopped()) return {};
  if (restorable && restoration->RestoreDeflated(entry, damaged.get(), targetPath, xml, failure)) {
    verdict = CrcVerdict::Matches;
    return failure;
  }
  if (!failure.empty()) return failure;
  // What an XML part's stream gave before its damage is kept as far as it went: it cannot be whole.
  if (!complete && xml && !stopped() && KeepInflatedPrefix(entry, damaged.get(), targetPath) && entry.crcKnown)
    verdict = CrcVerdict::Contradicts;
  return {};
}

}  // namespace

std::wstring ExtractEntry(const SalvageEntry& entry, const std::wstring& damagedPath, const std::wstring& targetPath,
                          const std::function<bool()>& keepGoing, BitRestoration* restoration, CrcVerdict* verdict) {
  CrcVerdict judged = CrcVerdict::NotJudged;
  const std::wstring failure = ExtractJudged(entry, damagedPath, targetPath, keepGoing, restoration, judged);
  if (verdict) *verdict = failure.empty() ? judged : CrcVerdict::NotJudged;
  return failure;
}
