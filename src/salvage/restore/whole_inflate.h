#pragma once
// One raw inflate of a whole stream, piece by piece, summing the output's CRC-32 as it goes: what the
// final proof, the syndrome's pass and their fuzz target all need from zlib.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

struct WholeInflate {
  int rc = 0;                 // zlib's last code: Z_STREAM_END when the stream ended
  std::uint64_t input = 0;    // bytes of the stream drawn
  std::uint64_t output = 0;   // bytes it gave
  std::uint32_t crc = 0;      // CRC-32 of those bytes

  bool EndedAt(std::uint64_t size) const;  // the stream ended after exactly `size` bytes
};

// Inflates `stream` in pieces of `pieceSize` bytes until it ends, fails, or has given more than `limit`
// bytes. Each piece goes to `sink` when one is given; a sink that returns false ends the inflate there.
WholeInflate InflateWhole(std::span<const std::uint8_t> stream, std::uint64_t limit, std::size_t pieceSize,
                          const std::function<bool(const std::uint8_t*, std::size_t)>& sink = {});
