/*
 * Judges an extracted file by its CRC-32, computed in bounded pieces, and words the outcome for
 * the log. CheckFoundSize goes through FileCrc to FdCrc, which also serves callers that already
 * hold an open file. Judging can delete the file, so it belongs after extraction has finished
 * writing.
 */
#include "salvage/found_size_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "package/package_files.h"
#include "salvage/inflated_prefix.h"

namespace {

constexpr std::size_t kPieceSize = 256 * 1024;

}  // namespace

bool FileCrc(const std::wstring& path, std::uint32_t& crc) {
  const UniqueFd file = OpenForReading(path);
  return file.valid() && FdCrc(file.get(), crc);
}

bool FdCrc(int fd, std::uint32_t& crc) {
  // A small file gets a buffer of its size: most entries are a few KiB, and this runs once per entry.
  struct stat info {};
  const bool sized = ::fstat(fd, &info) == 0 && info.st_size >= 0;
  // At least one byte, so that an empty file still gets a real read, which reports the end. The
  // size only shapes the buffer; the loop reads on until nothing comes.
  RawBuffer buffer(sized ? static_cast<std::size_t>(std::clamp<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), 1, kPieceSize))
                         : kPieceSize);
  uLong sum = crc32(0L, Z_NULL, 0);
  for (std::uint64_t offset = 0;;) {
    const long long got = ReadAt(fd, buffer.data(), buffer.size(), offset);
    // `crc` is left untouched on a failed read.
    if (got < 0) return false;
    if (got == 0) break;
    sum = crc32(sum, buffer.data(), static_cast<uInt>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  crc = static_cast<std::uint32_t>(sum);
  return true;
}

FoundSizeOutcome CheckFoundSize(const SalvageEntry& entry, const std::wstring& targetPath) {
  if (!PathExists(targetPath)) return FoundSizeOutcome::LeftOut;
  std::uint32_t crc = 0;
  // With a known CRC-32, a file that cannot be read counts as not whole, just like one that
  // disagrees.
  if (!entry.crcKnown || (FileCrc(targetPath, crc) && crc == entry.crc32)) return FoundSizeOutcome::Whole;
  if (IsXmlEntryName(targetPath)) return FoundSizeOutcome::NotWholeKept;
  ::unlink(ToFsPath(targetPath).c_str());
  return FoundSizeOutcome::LeftOut;
}

std::wstring FoundSizeLine(const SalvageEntry& entry, FoundSizeOutcome outcome) {
  const std::wstring start = L" " + entry.name + L" had a size that cannot be right, and the data found for it is not whole; ";
  switch (outcome) {
    case FoundSizeOutcome::NotWholeKept: return start + L"what was found has been kept....\r\n";
    case FoundSizeOutcome::LeftOut: return start + L"it has been left out....\r\n";
    // Whole needs no log line, so it falls through to the empty text.
    case FoundSizeOutcome::Whole: break;
  }
  return {};
}
