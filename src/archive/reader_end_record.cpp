// Container recognition: the ZIP end record near the end of the source, else a gzip signature at its
// start.

#include <algorithm>
#include <cstring>

#include "archive/little_endian.h"
#include "archive/reader_internal.h"

namespace reader {
namespace {

constexpr std::uint32_t kSearchLimit = 65535;
constexpr std::uint32_t kWindowStep = 1024;
// One step plus the length of the signature, so that successive windows overlap by a whole signature.
constexpr std::uint32_t kWindowSize = kWindowStep + 4;
constexpr unsigned char kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr std::uint32_t kEndRecordSize = 22;
constexpr std::uint16_t kGzipSignature = 0x8B1F;

// The offset of the last end-record signature in `window[0, length)`, or -1.
std::int64_t LastSignatureIn(const unsigned char* window, std::int64_t length) {
  for (std::int64_t span = length - 3; span > 0;) {
    const void* hit = memrchr(window, kEndSignature[0], static_cast<std::size_t>(span));
    if (!hit) return -1;
    const std::int64_t at = static_cast<const unsigned char*>(hit) - window;
    if (std::memcmp(window + at, kEndSignature, sizeof kEndSignature) == 0) return at;
    span = at;
  }
  return -1;
}

// Walks back from the end of the source in overlapping windows, so the record nearest to the end wins.
bool LocateEndRecord(const Source& source, std::uint64_t& offset) {
  const std::uint32_t limit = std::min(source.size, kSearchLimit);
  unsigned char window[kWindowSize];
  for (std::uint32_t back = 4; back < limit;) {
    back = std::min(back + kWindowStep, limit);
    const std::uint64_t windowOffset = source.size - back;
    const std::int64_t got = ReadSourceAt(source, windowOffset, window, std::min(back, kWindowSize));
    if (got <= 0) return false;
    if (const std::int64_t at = LastSignatureIn(window, got); at >= 0) {
      offset = windowOffset + static_cast<std::uint64_t>(at);
      return true;
    }
  }
  return false;
}

std::int32_t ParseEndRecord(ArchiveReaderState& reader, std::uint64_t offset) {
  unsigned char record[kEndRecordSize];
  if (ReadSourceAt(reader.source, offset, record, kEndRecordSize) != kEndRecordSize) return AR_ERR_FORMAT;
  const std::uint16_t thisDisk = Le16(record + 4);
  const std::uint16_t centralDisk = Le16(record + 6);
  const std::uint16_t entriesHere = Le16(record + 8);
  const std::uint16_t entriesTotal = Le16(record + 10);
  const std::uint32_t centralSize = Le32(record + 12);
  const std::uint32_t centralOffset = Le32(record + 16);
  if (entriesTotal != entriesHere || thisDisk != 0 || centralDisk != 0) return AR_ERR_MULTI_DISK;
  // Summed in 64 bits: a directory that claims to end beyond 4 GiB must not wrap into a plausible value.
  const std::int64_t recordPosition = reader.source.start + static_cast<std::int64_t>(offset);
  const std::int64_t centralEnd = static_cast<std::int64_t>(centralOffset) + centralSize;
  if (recordPosition < centralEnd) return AR_ERR_FORMAT;
  reader.mode = Mode::Container;
  reader.itemCount = entriesHere;
  reader.startCorrection = recordPosition - centralEnd;
  reader.centralOffset = centralOffset;
  reader.commentLength = Le16(record + 20);
  return AR_OK;
}

std::int32_t AcceptGzip(ArchiveReaderState& reader) {
  unsigned char head[2];
  if (ReadSourceAt(reader.source, 0, head, sizeof head) != sizeof head || Le16(head) != kGzipSignature)
    return AR_ERR_FORMAT;
  reader.mode = Mode::SingleStream;
  reader.itemCount = 1;
  reader.startCorrection = reader.source.start;
  return AR_OK;
}

}  // namespace

std::int32_t RecogniseContainer(ArchiveReaderState& reader) {
  std::uint64_t offset = 0;
  if (LocateEndRecord(reader.source, offset)) return ParseEndRecord(reader, offset);
  return AcceptGzip(reader);
}

}  // namespace reader
