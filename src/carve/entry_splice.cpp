#include "carve/entry_splice.h"

#include <zlib.h>

#include <vector>

#include "package/file_io.h"

namespace {

using Part = std::vector<std::uint8_t>;

// A fraction of a second of CRC-32 combining at most, per entry.
constexpr std::uint64_t kMostTwoCutTries = 250'000;

bool ReadPart(int fd, std::uint64_t position, std::size_t size, Part& part) {
  part.resize(size);
  return ReadAt(fd, part.data(), size, position) == static_cast<long long>(size);
}

// Inflates on from `stream`'s state through `count` bytes at `input`; keeps the CRC-32 and length of
// what came out. False on a stream error; `ended` once the stream's end was met.
struct Inflation {
  z_stream stream{};
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t produced = 0;
  bool ended = false;
  bool broken = false;

  void Feed(const std::uint8_t* input, std::size_t count) {
    static thread_local std::uint8_t out[64 << 10];
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(count);
    while (!ended && !broken && stream.avail_in > 0) {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      const int code = inflate(&stream, Z_NO_FLUSH);
      const std::size_t made = sizeof out - stream.avail_out;
      crc = crc32(crc, out, static_cast<uInt>(made));
      produced += made;
      if (code == Z_STREAM_END) ended = true;
      else if (code != Z_OK && !(code == Z_BUF_ERROR && made > 0)) broken = true;
    }
  }
};

bool Proves(const CentralEntry& entry, const Inflation& inflation) {
  return inflation.ended && inflation.produced == entry.size && inflation.crc == entry.crc;
}

std::optional<std::uint64_t> StoredCut(const CentralEntry& entry, const Part& head, const Part& tail,
                                       std::uint64_t first, std::uint64_t step) {
  const std::uint64_t size = entry.packedSize;
  // The CRC-32 of the tail from each place to its end, built from the end backwards.
  std::vector<uLong> tailCrc;
  std::vector<std::uint64_t> places;
  for (std::uint64_t k = first; k < size; k += step) places.push_back(k);
  tailCrc.resize(places.size());
  uLong after = crc32(0, nullptr, 0);
  std::uint64_t afterLength = 0, end = size;
  for (std::size_t i = places.size(); i-- > 0;) {
    const uLong block = crc32(0, tail.data() + places[i], static_cast<uInt>(end - places[i]));
    after = crc32_combine(block, after, static_cast<z_off_t>(afterLength));
    afterLength += end - places[i];
    end = places[i];
    tailCrc[i] = after;
  }
  uLong before = crc32(0, nullptr, 0);
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    before = crc32(before, head.data() + done, static_cast<uInt>(places[i] - done));
    done = places[i];
    if (crc32_combine(before, tailCrc[i], static_cast<z_off_t>(size - places[i])) == entry.crc) return places[i];
  }
  return std::nullopt;
}

std::optional<std::uint64_t> DeflatedCut(const CentralEntry& entry, const Part& head, const Part& tail,
                                         std::uint64_t first, std::uint64_t step) {
  Inflation prefix;
  if (inflateInit2(&prefix.stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::optional<std::uint64_t> cut;
  std::uint64_t done = 0;
  for (std::uint64_t k = first; k < entry.packedSize && !cut; k += step) {
    prefix.Feed(head.data() + done, k - done);
    done = k;
    if (prefix.broken || prefix.ended) break;  // the head alone already fails, or ends before the cut
    Inflation joined = prefix;
    if (inflateCopy(&joined.stream, &prefix.stream) != Z_OK) break;
    joined.Feed(tail.data() + k, entry.packedSize - k);
    if (Proves(entry, joined)) cut = k;
    inflateEnd(&joined.stream);
  }
  inflateEnd(&prefix.stream);
  return cut;
}

}  // namespace

bool EntryWholeAt(int fd, const CentralEntry& entry, std::uint64_t dataStart) {
  if (entry.packedSize > kLargestSplicedEntry) return false;
  Part data;
  if (!ReadPart(fd, dataStart, entry.packedSize, data)) return false;
  if (entry.method == 0) return crc32(0, data.data(), static_cast<uInt>(data.size())) == entry.crc;
  if (entry.method != 8) return false;
  Inflation inflation;
  if (inflateInit2(&inflation.stream, -MAX_WBITS) != Z_OK) return false;
  inflation.Feed(data.data(), data.size());
  inflateEnd(&inflation.stream);
  return Proves(entry, inflation);
}

std::optional<std::uint64_t> FindEntryCut(int fd, const CentralEntry& entry, std::uint64_t dataStart,
                                          std::uint64_t gap, std::uint64_t documentStart, std::uint64_t step) {
  if (entry.packedSize < 2 || entry.packedSize > kLargestSplicedEntry || step == 0) return std::nullopt;
  if (entry.method != 0 && entry.method != 8) return std::nullopt;
  Part head, tail;
  if (!ReadPart(fd, dataStart, entry.packedSize, head) || !ReadPart(fd, dataStart + gap, entry.packedSize, tail))
    return std::nullopt;
  const std::uint64_t offset = (dataStart - documentStart) % step;
  const std::uint64_t first = offset == 0 ? step : step - offset;
  return entry.method == 0 ? StoredCut(entry, head, tail, first, step) : DeflatedCut(entry, head, tail, first, step);
}

std::optional<TwoCuts> FindTwoEntryCuts(int fd, const CentralEntry& entry, std::uint64_t dataStart, std::uint64_t gap,
                                        std::uint64_t documentStart, std::uint64_t step) {
  const std::uint64_t size = entry.packedSize;
  if (entry.method != 0 || size < 3 || step == 0 || gap < 2 * step || size + gap > kLargestSplicedEntry)
    return std::nullopt;
  Part span;
  if (!ReadPart(fd, dataStart, static_cast<std::size_t>(size + gap), span)) return std::nullopt;
  const std::uint64_t offset = (dataStart - documentStart) % step;
  const std::uint64_t first = offset == 0 ? step : step - offset;
  std::vector<std::uint64_t> places;  // cut places in the entry's data, on cluster boundaries
  for (std::uint64_t k = first; k < size; k += step) places.push_back(k);
  // The CRC-32 of the data's last part, from each place to the end, lying after all the foreign bytes.
  std::vector<uLong> tailCrc(places.size());
  uLong after = crc32(0, nullptr, 0);
  std::uint64_t end = size;
  for (std::size_t i = places.size(); i-- > 0;) {
    const uLong block = crc32(0, span.data() + gap + places[i], static_cast<uInt>(end - places[i]));
    after = crc32_combine(block, after, static_cast<z_off_t>(size - end));
    end = places[i];
    tailCrc[i] = after;
  }
  // Every pair of places with every split of the foreign bytes is tried: bounded, so that a large
  // picture cannot hold the carve up (it stays unproven).
  const std::uint64_t tries = places.size() * places.size() / 2 * (gap / step);
  if (tries > kMostTwoCutTries) return std::nullopt;
  // The CRC-32 of each cluster of the span from the first place on, for the middle part.
  std::vector<uLong> blockCrc;
  for (std::uint64_t at = first; at + step <= size + gap; at += step)
    blockCrc.push_back(crc32(0, span.data() + at, static_cast<uInt>(step)));
  uLong head = crc32(0, nullptr, 0);
  std::uint64_t headDone = 0;
  for (std::size_t a = 0; a < places.size(); ++a) {
    head = crc32(head, span.data() + headDone, static_cast<uInt>(places[a] - headDone));
    headDone = places[a];
    for (std::uint64_t firstGap = step; firstGap < gap; firstGap += step) {
      // The middle part grows a cluster at a time from the first cut, read after the first run.
      uLong middle = crc32(0, nullptr, 0);
      for (std::size_t b = a + 1; b < places.size(); ++b) {
        const std::size_t block = static_cast<std::size_t>((firstGap + places[b - 1] - first) / step);
        if (block >= blockCrc.size()) break;
        middle = crc32_combine(middle, blockCrc[block], static_cast<z_off_t>(step));
        const uLong joined = crc32_combine(crc32_combine(head, middle, static_cast<z_off_t>(places[b] - places[a])),
                                           tailCrc[b], static_cast<z_off_t>(size - places[b]));
        if (joined == entry.crc) return TwoCuts{places[a], firstGap, places[b]};
      }
    }
  }
  return std::nullopt;
}
