#include "salvage/restore/compressor_conformity.h"

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLongestMatch = 258;
constexpr std::size_t kWindow = 32768;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads the stream's bits, lowest first; past the end it reads zeros and says so.
class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> in) : in_(in) {}
  unsigned Peek(unsigned count) {
    while (held_ < count) {
      const std::uint64_t byte = next_ < in_.size() ? in_[next_] : 0;
      if (next_ >= in_.size()) overrun_ = true;
      ++next_;
      buffer_ |= byte << held_;
      held_ += 8;
    }
    return static_cast<unsigned>(buffer_ & ((std::uint64_t{1} << count) - 1));
  }
  void Drop(unsigned count) {
    buffer_ >>= count;
    held_ -= count;
    position_ += count;
  }
  unsigned Take(unsigned count) {
    const unsigned value = Peek(count);
    Drop(count);
    return value;
  }
  void AlignToByte() { Drop((8 - position_ % 8) % 8); }
  std::uint64_t position() const { return position_; }
  // True once a read went past the end of the stream.
  bool overrun() const { return overrun_ && position_ > in_.size() * 8; }

 private:
  std::span<const std::uint8_t> in_;
  std::uint64_t buffer_ = 0;
  unsigned held_ = 0;
  std::size_t next_ = 0;
  std::uint64_t position_ = 0;
  bool overrun_ = false;
};

// A canonical Huffman code as one lookup table over the code's longest length: each entry holds the
// symbol and its code length (0 marks a bit pattern no code has).
class Code {
 public:
  bool Build(const std::uint8_t* lengths, unsigned count) {
    std::array<unsigned, kMaxCodeBits + 1> perLength{};
    bits_ = 0;
    for (unsigned s = 0; s < count; ++s) {
      ++perLength[lengths[s]];
      if (lengths[s] > bits_) bits_ = lengths[s];
    }
    if (bits_ == 0) {  // no codes at all: a block without matches has no distance code
      table_.assign(1, 0);
      return true;
    }
    perLength[0] = 0;
    // Over-subscribed codes are refused; incomplete ones keep their gaps as "no code".
    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
      left = (left << 1) - static_cast<int>(perLength[len]);
      if (left < 0) return false;
    }
    std::array<unsigned, kMaxCodeBits + 2> next{};
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) next[len + 1] = (next[len] + perLength[len]) << 1;
    table_.assign(std::size_t{1} << bits_, 0);
    for (unsigned s = 0; s < count; ++s) {
      const unsigned len = lengths[s];
      if (len == 0) continue;
      const unsigned code = next[len]++;
      unsigned reversed = 0;
      for (unsigned i = 0; i < len; ++i) reversed |= ((code >> i) & 1u) << (len - 1 - i);
      for (std::size_t fill = reversed; fill < table_.size(); fill += std::size_t{1} << len)
        table_[fill] = static_cast<std::uint16_t>(s << 4 | len);
    }
    return true;
  }
  // The next symbol, or -1 for a pattern no code has.
  int Decode(Bits& bits) const {
    const std::uint16_t entry = table_[bits.Peek(bits_)];
    if ((entry & 15) == 0) return -1;
    bits.Drop(entry & 15);
    return entry >> 4;
  }

 private:
  std::vector<std::uint16_t> table_;
  unsigned bits_ = 0;
};

bool FixedCodes(Code& literals, Code& distances) {
  std::array<std::uint8_t, 288> lit{};
  for (unsigned s = 0; s < 288; ++s) lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  std::array<std::uint8_t, 30> dist{};
  dist.fill(5);
  return literals.Build(lit.data(), 288) && distances.Build(dist.data(), 30);
}

bool DynamicCodes(Bits& bits, Code& literals, Code& distances) {
  const unsigned nlen = bits.Take(5) + 257, ndist = bits.Take(5) + 1, ncode = bits.Take(4) + 4;
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  if (nlen > 286 || ndist > 30) return false;
  std::array<std::uint8_t, 19> codeLengths{};
  for (unsigned i = 0; i < ncode; ++i) codeLengths[kOrder[i]] = static_cast<std::uint8_t>(bits.Take(3));
  Code lengthCode;
  if (!lengthCode.Build(codeLengths.data(), 19)) return false;
  std::array<std::uint8_t, 316> lengths{};
  for (unsigned n = 0; n < nlen + ndist;) {
    const int symbol = lengthCode.Decode(bits);
    if (symbol < 0) return false;
    unsigned repeat = 1;
    std::uint8_t value = static_cast<std::uint8_t>(symbol);
    if (symbol == 16) {
      if (n == 0) return false;
      value = lengths[n - 1];
      repeat = 3 + bits.Take(2);
    } else if (symbol == 17) {
      value = 0;
      repeat = 3 + bits.Take(3);
    } else if (symbol == 18) {
      value = 0;
      repeat = 11 + bits.Take(7);
    }
    if (n + repeat > nlen + ndist) return false;
    while (repeat-- > 0) lengths[n++] = value;
  }
  return literals.Build(lengths.data(), nlen) && distances.Build(lengths.data() + nlen, ndist);
}

// The output so far, as far as matches can reach, and the byte that must not come next.
class Output {
 public:
  // False when this byte lengthens the match just before it.
  bool Put(std::uint8_t byte) {
    const bool conforms = !(guarded_ && byte == forbidden_);
    guarded_ = false;
    window_[size_++ % kWindow] = byte;
    return conforms;
  }
  // Copies a match; false when its first byte lengthens the match before it, or it reaches too far.
  bool Copy(unsigned length, unsigned distance) {
    if (distance > size_ || distance > kWindow) return false;
    bool conforms = true;
    for (unsigned i = 0; i < length; ++i) conforms &= Put(window_[(size_ - distance) % kWindow]);
    if (length < kLongestMatch) {
      guarded_ = true;
      forbidden_ = window_[(size_ - distance) % kWindow];
    }
    return conforms;
  }
  void Unguard() { guarded_ = false; }

 private:
  std::array<std::uint8_t, kWindow> window_{};
  std::uint64_t size_ = 0;
  bool guarded_ = false;
  std::uint8_t forbidden_ = 0;
};

enum class Step { Going, Conforming, Broken };

// One block's codes: Broken at the first code that breaks the rule, Conforming at a fault (the sign
// there is inflate's own), Going at the block's end.
Step DecodeCodes(Bits& bits, const Code& literals, const Code& distances, Output& out, std::uint64_t stopBit) {
  for (;;) {
    if (bits.position() >= stopBit || bits.overrun()) return Step::Conforming;
    const int symbol = literals.Decode(bits);
    if (symbol < 0 || symbol > 285) return Step::Conforming;
    if (symbol < 256) {
      if (!out.Put(static_cast<std::uint8_t>(symbol))) return Step::Broken;
      continue;
    }
    if (symbol == 256) return Step::Going;
    const unsigned index = static_cast<unsigned>(symbol - 257);
    const unsigned length = kLengthBase[index] + bits.Take(kLengthExtra[index]);
    const int d = distances.Decode(bits);
    if (d < 0 || d > 29) return Step::Conforming;
    const unsigned distance = kDistanceBase[static_cast<unsigned>(d)] + bits.Take(kDistanceExtra[static_cast<unsigned>(d)]);
    if (!out.Copy(length, distance)) return Step::Broken;
  }
}

}  // namespace

std::optional<std::uint64_t> FirstNonconformingBit(std::span<const std::uint8_t> stream, std::uint64_t stopBit) {
  Bits bits(stream);
  auto out = std::make_unique<Output>();
  Code literals, distances;
  for (bool last = false; !last;) {
    if (bits.position() >= stopBit || bits.overrun()) return std::nullopt;
    last = bits.Take(1) != 0;
    const unsigned type = bits.Take(2);
    if (type == 0) {
      bits.AlignToByte();
      const unsigned length = bits.Take(16);
      if ((length ^ bits.Take(16)) != 0xFFFF) return std::nullopt;
      // A stored block: the compressor matched nothing across it.
      out->Unguard();
      for (unsigned i = 0; i < length; ++i) out->Put(static_cast<std::uint8_t>(bits.Take(8)));
      continue;
    }
    const bool built = type == 1 ? FixedCodes(literals, distances) : type == 2 && DynamicCodes(bits, literals, distances);
    if (!built) return std::nullopt;
    const Step step = DecodeCodes(bits, literals, distances, *out, stopBit);
    if (step == Step::Broken) return bits.position();
    if (step == Step::Conforming) return std::nullopt;
  }
  return std::nullopt;
}
