/*
 * Reads 64-bit sizes from an extra field, tests a claimed data end by what follows it or by a
 * CRC-32, and searches for the next record when there is no usable end. The functions keep no
 * state of their own and do not call each other. A stop seen through the frame gives the same
 * result as a failure: false, or no value.
 */
#include "salvage/entry_sizes.h"

#include <zlib.h>

#include <algorithm>

#include "salvage/scan_signatures.h"

namespace {

constexpr std::uint16_t kZip64BlockId = 0x0001;
// A descriptor without its signature: CRC-32 and two 32-bit sizes, or two 64-bit sizes.
constexpr std::uint64_t kBareDescriptorSizes[] = {12, 20};

bool EndsAtFileEndOrRecord(ScanReader& reader, std::uint64_t at) {
  if (at == reader.length()) return true;
  const std::uint8_t* bytes = reader.Bytes(at, 4);
  return bytes && RecordAt(bytes) != kNoRecord;
}

}  // namespace

bool ReadZip64Sizes(const std::uint8_t* extra, std::size_t length, EntrySizes& sizes) {
  for (std::size_t at = 0; at + 4 <= length;) {
    const std::uint16_t id = Le16(extra + at);
    // A block claiming more than is left is cut to the remainder: with 20 bytes in all and a claim
    // of 40, the size becomes 16. So `at` never passes `length`.
    const std::size_t size = std::min<std::size_t>(Le16(extra + at + 2), length - at - 4);
    const std::uint8_t* block = extra + at + 4;
    at += 4 + size;
    if (id != kZip64BlockId) continue;
    // A local header's block holds both sizes, uncompressed first; some writers give only the ones
    // whose field holds the marker, in the same order.
    const bool both = size >= 16;
    std::size_t field = 0;
    for (std::uint64_t* value : {&sizes.uncompressed, &sizes.compressed}) {
      const bool marked = *value == kZip64Marker;
      // An unmarked size still uses up its 8 bytes when both are present: with only the compressed
      // size marked, a 16-byte block gives it bytes 8 to 15, an 8-byte block bytes 0 to 7.
      if (!marked && !both) continue;
      if (field + 8 > size) break;
      if (marked) *value = Le64(block + field);
      field += 8;
    }
    return true;
  }
  return false;
}

bool DataEndLandsOnRecord(ScanReader& reader, std::uint64_t dataOffset, std::uint64_t dataEnd, bool descriptorFlag) {
  if (dataEnd > reader.length()) return false;
  if (dataEnd == reader.length()) return true;
  for (std::uint64_t at = std::max(dataOffset, dataEnd >= 3 ? dataEnd - 3 : 0); at <= dataEnd; ++at) {
    const std::uint8_t* bytes = reader.Bytes(at, 4);
    if (bytes && RecordAt(bytes) != kNoRecord) return true;
  }
  if (!descriptorFlag) return false;
  return std::any_of(std::begin(kBareDescriptorSizes), std::end(kBareDescriptorSizes), [&](std::uint64_t size) {
    // The bare form has no signature to recognise, so what follows it decides: for a data end of
    // 1000, offsets 1012 and 1020 are tried.
    return dataEnd + size <= reader.length() && EndsAtFileEndOrRecord(reader, dataEnd + size);
  });
}

bool RangeHasCrc(ScanReader& reader, std::uint64_t offset, std::uint64_t length, std::uint32_t crc,
                 const MainFrameSurface& frame) {
  // Subtracting, after the first test, avoids the overflow that `offset + length` could have with
  // damaged sizes.
  if (offset > reader.length() || length > reader.length() - offset) return false;
  uLong sum = crc32(0L, Z_NULL, 0);
  for (std::uint64_t done = 0; done < length;) {
    if (!frame.IsProcessing()) return false;
    std::size_t available = 0;
    const std::uint8_t* bytes = reader.Span(offset + done, 1, available);
    if (!bytes || available == 0) return false;
    // The cap keeps the piece within zlib's `uInt` length.
    const auto piece = static_cast<uInt>(std::min<std::uint64_t>({available, length - done, 1u << 30}));
    sum = crc32(sum, bytes, piece);
    done += piece;
  }
  return static_cast<std::uint32_t>(sum) == crc;
}

std::optional<std::uint64_t> FindDataEnd(ScanReader& reader, std::uint64_t dataOffset, bool descriptorFlag,
                                         const MainFrameSurface& frame) {
  const unsigned ends = kLocalHeader | kCentralHeader | (descriptorFlag ? kDataDescriptor : 0u);
  const FoundRecord next = NextRecord(reader, dataOffset, ends, frame);
  if (next.kind != kNoRecord) return next.start;
  // Finding no record proves the data runs to the file's end only if the search was neither
  // stopped nor broken by a read error.
  if (!frame.IsProcessing() || reader.failed()) return std::nullopt;
  return std::max(dataOffset, reader.length());
}
