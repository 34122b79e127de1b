/*
 * Runs one stream through zlib's raw inflate, with one buffer reused for every piece. Each pass
 * adds the new bytes to the CRC-32 before the sink sees them, so the sums include a piece the sink
 * refuses.
 */
#include "salvage/restore/whole_inflate.h"

#include <zlib.h>

#include <vector>

bool WholeInflate::EndedAt(std::uint64_t size) const { return rc == Z_STREAM_END && output == size; }

WholeInflate InflateWhole(std::span<const std::uint8_t> stream, std::uint64_t limit, std::size_t pieceSize,
                          const std::function<bool(const std::uint8_t*, std::size_t)>& sink) {
  WholeInflate result;
  z_stream z{};
  result.rc = inflateInit2(&z, -MAX_WBITS);
  if (result.rc != Z_OK) return result;
  std::vector<std::uint8_t> piece(pieceSize);
  z.next_in = const_cast<std::uint8_t*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  // The limit is tested between pieces, so the output can pass it by up to one piece. A stream cut
  // short leaves this loop too: inflate, unable to progress, returns Z_BUF_ERROR.
  while (result.rc == Z_OK && z.total_out <= limit) {
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    result.rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t chunk = piece.size() - z.avail_out;
    result.crc = static_cast<std::uint32_t>(crc32(result.crc, piece.data(), static_cast<uInt>(chunk)));
    // Replaces even Z_STREAM_END, so EndedAt is false when the sink refuses the last piece.
    if (chunk != 0 && sink && !sink(piece.data(), chunk)) result.rc = Z_ERRNO;
  }
  result.input = z.total_in;
  result.output = z.total_out;
  inflateEnd(&z);
  return result;
}
