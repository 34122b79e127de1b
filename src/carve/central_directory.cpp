/*
 * Rebuilds a central directory from an image where foreign sectors may split it once.
 * ReadCentralDirectory first tries the bytes as one run, then joins a head and a tail at each
 * possible sector boundary. ParseDirectory judges every attempt, and the first one that parses
 * supplies both the entries and the image ranges they came from.
 */
#include "carve/central_directory.h"

#include <cstring>

#include "carve/zip_records.h"
#include "package/file_io.h"

namespace {

constexpr std::uint64_t kSector = 512;

// Parses `bytes` as `count` central headers that fill it exactly.
bool ParseDirectory(const std::uint8_t* bytes, std::size_t size, std::uint16_t count,
                    std::vector<CentralEntry>& entries) {
  entries.clear();
  std::size_t at = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    // The size test must come first, as the signature and the fixed fields are read straight from
    // the buffer.
    if (at + kCentralHeaderSize > size || ZipRecordAt(bytes + at) != ZipRecord::CentralHeader) return false;
    const std::uint8_t* p = bytes + at;
    const std::size_t nameLength = Le16(p + 28), length = kCentralHeaderSize + nameLength + Le16(p + 30) + Le16(p + 32);
    if (at + length > size) return false;
    CentralEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(p + kCentralHeaderSize), nameLength);
    entry.flags = Le16(p + 8);
    entry.method = Le16(p + 10);
    entry.crc = Le32(p + 16);
    entry.packedSize = Le32(p + 20);
    entry.size = Le32(p + 24);
    entry.localOffset = Le32(p + 42);
    entries.push_back(std::move(entry));
    at += length;
  }
  // Filling the size exactly rules out wrong cuts, which leave the chain of headers short, long or
  // broken.
  return at == size && !entries.empty() && entries[0].name == "mimetype" && entries[0].localOffset == 0;
}

}  // namespace

bool IsMimetypeCentralHeader(const std::uint8_t* p, std::size_t available) {
  return available >= kCentralHeaderSize + 8 && ZipRecordAt(p) == ZipRecord::CentralHeader && Le16(p + 28) == 8 &&
         Le32(p + 42) == 0 && std::memcmp(p + kCentralHeaderSize, "mimetype", 8) == 0;
}

bool ReadCentralDirectory(int fd, std::uint64_t documentStart, std::uint64_t mimetypeHeader, const EndRecord& end,
                          std::vector<CentralEntry>& entries, std::vector<ImageRange>& pieces) {
  // The size comes from the image, so it is bounded before three buffers of that size are
  // allocated.
  if (mimetypeHeader >= end.position || end.directorySize == 0 || end.directorySize > kLargestDirectory) return false;
  const std::uint64_t span = end.position - mimetypeHeader;
  const std::uint32_t size = end.directorySize;
  if (span < size) return false;
  const std::uint64_t gap = span - size;
  // The directory's first `size` bytes from its start and its last `size` bytes before the end record:
  // with a cut at k, its bytes are the first k of the one and the rest of the other.
  std::vector<std::uint8_t> head(size), tail(size), joined(size);
  if (ReadAt(fd, head.data(), size, mimetypeHeader) != size) return false;
  if (gap == 0) {
    if (!ParseDirectory(head.data(), size, end.entries, entries)) return false;
    pieces = {{mimetypeHeader, size}};
    return true;
  }
  // Foreign data comes in whole sectors, so any other gap cannot be a single cut.
  if (gap % kSector != 0 || ReadAt(fd, tail.data(), size, mimetypeHeader + gap) != size) return false;
  // Cuts fall on sector boundaries counted from the document's start. With the header 1300 bytes
  // in, 1300 % 512 = 276, so k runs 236, 748 and so on. Zero is skipped, because the first header
  // is known to lie before the cut.
  const std::uint64_t firstCut = (kSector - (mimetypeHeader - documentStart) % kSector) % kSector;
  for (std::uint64_t k = firstCut == 0 ? kSector : firstCut; k < size; k += kSector) {
    std::memcpy(joined.data(), head.data(), k);
    std::memcpy(joined.data() + k, tail.data() + k, size - k);
    if (ParseDirectory(joined.data(), size, end.entries, entries)) {
      // For size 1000, gap 4096 and k = 236, the second piece starts 4332 bytes after the first
      // and holds 764 bytes.
      pieces = {{mimetypeHeader, k}, {mimetypeHeader + k + gap, size - k}};
      return true;
    }
  }
  return false;
}
