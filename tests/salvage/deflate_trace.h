#pragma once
// A slow, plain DEFLATE decoder that tells where each piece of a stream lies: block headers, literals,
// lengths, distances and end-of-block codes, as bit ranges. Tests use it to flip a bit in exactly the
// kind of code they mean; and zlib's inflate of a whole stream to judge the result. Header-only, because
// the layer's test program is made of its *_test.cpp files.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "support/test_support.h"

enum class DeflatePiece { BlockHeader, Literal, Length, Distance, EndOfBlock };

struct TracedPiece {
  DeflatePiece kind;
  std::uint64_t firstBit;
  std::uint64_t endBit;
};

namespace deflate_trace {

class BitReader {
 public:
  explicit BitReader(const Bytes& in) : in_(in) {}
  unsigned Bits(unsigned count) {
    unsigned value = 0;
    for (unsigned i = 0; i < count; ++i, ++pos_) {
      if (pos_ / 8 >= in_.size()) throw std::runtime_error("stream ends early");
      value |= ((in_[pos_ / 8] >> (pos_ % 8)) & 1u) << i;
    }
    return value;
  }
  void AlignToByte() { pos_ = (pos_ + 7) / 8 * 8; }
  std::uint64_t position() const { return pos_; }
  void Skip(std::uint64_t bits) { pos_ += bits; }

 private:
  const Bytes& in_;
  std::uint64_t pos_ = 0;
};

// A canonical Huffman code, decoded one bit at a time.
struct Huffman {
  std::array<int, 16> count{};
  std::vector<int> symbols;

  explicit Huffman(const std::vector<int>& lengths) {
    for (int length : lengths) ++count[length];
    count[0] = 0;
    std::array<int, 16> offset{};
    for (int len = 1; len < 16; ++len) offset[len] = offset[len - 1] + count[len - 1];
    symbols.assign(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] != 0) symbols[static_cast<std::size_t>(offset[lengths[s]]++)] = static_cast<int>(s);
  }

  int Decode(BitReader& bits) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= static_cast<int>(bits.Bits(1));
      if (code - count[len] < first) return symbols[static_cast<std::size_t>(index + (code - first))];
      index += count[len];
      first = (first + count[len]) << 1;
      code <<= 1;
    }
    throw std::runtime_error("bad code");
  }
};

constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

inline void ReadDynamicTables(BitReader& bits, std::vector<int>& lit, std::vector<int>& dist) {
  const unsigned nlen = bits.Bits(5) + 257, ndist = bits.Bits(5) + 1, ncode = bits.Bits(4) + 4;
  static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::vector<int> codeLengths(19, 0);
  for (unsigned i = 0; i < ncode; ++i) codeLengths[kOrder[i]] = static_cast<int>(bits.Bits(3));
  const Huffman lengthCode(codeLengths);
  std::vector<int> lengths;
  while (lengths.size() < nlen + ndist) {
    const int symbol = lengthCode.Decode(bits);
    if (symbol < 16) lengths.push_back(symbol);
    else if (symbol == 16) lengths.insert(lengths.end(), 3 + bits.Bits(2), lengths.back());
    else lengths.insert(lengths.end(), symbol == 17 ? 3 + bits.Bits(3) : 11 + bits.Bits(7), 0);
  }
  lit.assign(lengths.begin(), lengths.begin() + nlen);
  dist.assign(lengths.begin() + nlen, lengths.end());
}

}  // namespace deflate_trace

// Every piece of the raw DEFLATE stream `in`, in stream order. Throws on a stream it cannot decode.
inline std::vector<TracedPiece> TraceDeflate(const Bytes& in) {
  using namespace deflate_trace;
  std::vector<TracedPiece> pieces;
  BitReader bits(in);
  for (bool last = false; !last;) {
    const std::uint64_t headerStart = bits.position();
    last = bits.Bits(1) != 0;
    const unsigned type = bits.Bits(2);
    if (type == 0) {
      bits.AlignToByte();
      const unsigned length = bits.Bits(16);
      bits.Bits(16);
      pieces.push_back({DeflatePiece::BlockHeader, headerStart, bits.position()});
      bits.Skip(std::uint64_t{length} * 8);
      continue;
    }
    std::vector<int> lit(288, 8), dist(30, 5);
    if (type == 1) {
      for (int s = 144; s < 256; ++s) lit[s] = 9;
      for (int s = 256; s < 280; ++s) lit[s] = 7;
    } else {
      ReadDynamicTables(bits, lit, dist);
    }
    pieces.push_back({DeflatePiece::BlockHeader, headerStart, bits.position()});
    const Huffman literals(lit), distances(dist);
    for (;;) {
      const std::uint64_t start = bits.position();
      const int symbol = literals.Decode(bits);
      if (symbol < 256) {
        pieces.push_back({DeflatePiece::Literal, start, bits.position()});
        continue;
      }
      if (symbol == 256) {
        pieces.push_back({DeflatePiece::EndOfBlock, start, bits.position()});
        break;
      }
      bits.Bits(static_cast<unsigned>(kLengthExtra[static_cast<std::size_t>(symbol - 257)]));
      pieces.push_back({DeflatePiece::Length, start, bits.position()});
      const std::uint64_t distanceStart = bits.position();
      const int d = distances.Decode(bits);
      bits.Bits(static_cast<unsigned>(kDistanceExtra[static_cast<std::size_t>(d)]));
      pieces.push_back({DeflatePiece::Distance, distanceStart, bits.position()});
    }
  }
  return pieces;
}

// The stream's output inflated by zlib, or nothing when it does not end as a stream should.
inline Bytes Inflated(const Bytes& compressed) {
  Bytes out(1 << 22);
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = const_cast<std::uint8_t*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const bool ended = inflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(ended ? z.total_out : 0);
  inflateEnd(&z);
  return out;
}
