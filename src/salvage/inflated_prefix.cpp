#include "salvage/inflated_prefix.h"

#include <zlib.h>

#include <algorithm>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "package/package_files.h"
#include "package/xml/xml_rescue.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
// A 32-bit entry cannot claim more; an entry of unknown size stops here at the latest.
constexpr std::uint64_t kLargestEntry = 0xFFFFFFFFu;

class RawInflater {
 public:
  RawInflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~RawInflater() {
    if (ready_) inflateEnd(&stream_);
  }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

struct InflateRun {
  std::uint64_t written = 0;
  bool whole = false;  // the stream reached its end within the entry's data and its size
  std::uint32_t crc = 0;  // of what was written
};

// Inflates into `out` until the stream ends or fails or the input runs out, or `limit` bytes came out.
InflateRun InflateAsFarAsItGoes(const SalvageEntry& entry, int damaged, int out, std::uint64_t limit) {
  InflateRun run;
  RawInflater inflater;
  if (!inflater.ready()) return run;
  z_stream& z = inflater.stream();
  uLong crc = crc32(0L, Z_NULL, 0);
  // Pieces no larger than the entry needs, and not cleared: this runs for every entry whose stream
  // disagrees with its header, most of them a few KiB.
  RawBuffer in(static_cast<std::size_t>(std::clamp<std::uint64_t>(entry.compressedSize, 1, kPieceSize))),
      produced(static_cast<std::size_t>(std::clamp<std::uint64_t>(limit, 1, kPieceSize)));
  std::uint64_t read = 0, written = 0;
  int rc = Z_OK;
  while (rc == Z_OK && written < limit) {
    if (z.avail_in == 0) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(entry.compressedSize - read, in.size()));
      const long long got = want == 0 ? 0 : ReadAt(damaged, in.data(), want, entry.dataOffset + read);
      if (got <= 0) break;
      read += static_cast<std::uint64_t>(got);
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(got);
    }
    z.next_out = produced.data();
    z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(produced.size(), limit - written));
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t chunk = static_cast<std::size_t>(z.next_out - produced.data());
    if (chunk != 0 && !WriteAll(out, produced.data(), chunk)) return {};
    crc = crc32(crc, produced.data(), static_cast<uInt>(chunk));
    written += chunk;
    if (rc == Z_BUF_ERROR && z.avail_in == 0) rc = Z_OK;  // wants more input
  }
  run.written = written;
  run.whole = rc == Z_STREAM_END;
  run.crc = static_cast<std::uint32_t>(crc);
  return run;
}

std::uint64_t SizeLimitOf(const SalvageEntry& entry) {
  return entry.uncompressedSize != 0 ? entry.uncompressedSize : kLargestEntry;
}

}  // namespace

bool IsXmlEntryName(const std::wstring& name) {
  // Only the ending decides, and it must be ASCII; the rest of the path may hold any character.
  const std::wstring_view ending = std::wstring_view(name).substr(name.size() < 4 ? 0 : name.size() - 4);
  std::string narrow;
  return ToLatin1(ending, narrow) && IsXmlPartName(narrow);
}

bool KeepInflatedPrefix(const SalvageEntry& entry, int damaged, const std::wstring& targetPath) {
  if (entry.compressedSize == 0 || PathExists(targetPath)) return false;
  PendingFile target(targetPath);
  if (!target.valid() || InflateAsFarAsItGoes(entry, damaged, target.fd(), SizeLimitOf(entry)).written == 0)
    return false;
  return target.Commit();
}

bool InflateOfUnknownSize(const SalvageEntry& entry, int damaged, const std::wstring& targetPath) {
  if (entry.compressedSize == 0) return false;
  PendingFile target(targetPath);
  if (!target.valid()) return false;
  const InflateRun run = InflateAsFarAsItGoes(entry, damaged, target.fd(), SizeLimitOf(entry));
  if (run.whole) return target.Commit(PendingFile::Replace::RemovingFirst);
  if (run.written == 0 || !IsXmlEntryName(targetPath) || PathExists(targetPath)) return false;
  return target.Commit();
}

std::optional<std::uint64_t> InflateWholeStreamProvedByCrc(const SalvageEntry& entry, int damaged,
                                                           const std::wstring& targetPath) {
  if (!entry.crcKnown || entry.compressedSize == 0) return std::nullopt;
  PendingFile target(targetPath);
  if (!target.valid()) return std::nullopt;
  const InflateRun run = InflateAsFarAsItGoes(entry, damaged, target.fd(), kLargestEntry);
  if (!run.whole || run.crc != entry.crc32 || !target.Commit(PendingFile::Replace::RemovingFirst)) return std::nullopt;
  return run.written;
}
