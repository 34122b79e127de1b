/*
 * Decodes a DEFLATE stream symbol by symbol and reports the first rule that breaks, so that a
 * wrong candidate flip is dropped early. Run drives a state machine: StartBlock reads a header and
 * sets the tables, DecodeSymbol hands a literal to Put or a match to Copy, and Copy sends its
 * bytes through Put too, so one place checks and stores all output. Input passes through a
 * read-ahead buffer that mixes in the flip, which is why FlipBit comes before the bit is consumed.
 * SameStateAs and AlignedWith then tell whether a candidate has rejoined another decoder.
 */
#include "salvage/restore/screening_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "salvage/restore/xml_bytes.h"

namespace {

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLongestMatch = 258;
// The largest distance the tables below can give is 24577 + 8191 = 32768, so a ring of this size
// holds every source a match can reach.
constexpr std::size_t kWindow = 32768;
constexpr std::uint64_t kWindowMask = kWindow - 1;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Whether a code may be incomplete: inflate allows it only for a code of one symbol of one bit, and
// for the fixed distance code (30 codes of 5 bits).
enum class Completeness { Required, OneSymbolAllowed, Fixed };

// A canonical Huffman code as one lookup table over the code's longest length: each entry holds the
// symbol and its code length (0 marks a bit pattern no code has).
class Code {
 public:
  // False for lengths no compressor writes and inflate refuses: an over-subscribed or (beyond what
  // inflate allows) incomplete code.
  bool Build(const std::uint8_t* lengths, unsigned count, Completeness completeness) {
    std::array<unsigned, kMaxCodeBits + 1> perLength{};
    bits_ = 0;
    for (unsigned s = 0; s < count; ++s) {
      ++perLength[lengths[s]];
      if (lengths[s] > bits_) bits_ = lengths[s];
    }
    if (bits_ == 0) {  // no codes at all: a block without matches may have no distance code
      // The single zero entry makes the first use of this empty code an invalid code, since a peek
      // of 0 bits reads index 0.
      table_.assign(1, 0);
      return completeness == Completeness::OneSymbolAllowed;
    }
    perLength[0] = 0;
    // Counts the bit patterns still free at each length. Lengths 1, 2, 2 give 2 - 1 = 1, then 2 -
    // 2 = 0: complete. Below zero, more codes are claimed than patterns exist.
    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
      left = (left << 1) - static_cast<int>(perLength[len]);
      if (left < 0) return false;
    }
    if (left > 0 && completeness != Completeness::Fixed && (completeness == Completeness::Required || bits_ != 1))
      return false;
    std::array<unsigned, kMaxCodeBits + 2> next{};
    // The first code of each length follows from the counts of the shorter ones. For lengths 1, 2,
    // 2 the two-bit codes start at (0 + 1) << 1 = 2, so the codes are 0, 10 and 11.
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) next[len + 1] = (next[len] + perLength[len]) << 1;
    table_.assign(std::size_t{1} << bits_, 0);
    for (unsigned s = 0; s < count; ++s) {
      const unsigned len = lengths[s];
      if (len == 0) continue;
      const unsigned code = next[len]++;
      unsigned reversed = 0;
      // Huffman codes arrive highest bit first, but Peek puts the first bit lowest, so the table
      // is indexed by the reversed code: 10 is stored at index 01.
      for (unsigned i = 0; i < len; ++i) reversed |= ((code >> i) & 1u) << (len - 1 - i);
      // A code shorter than the index fills every slot whose low bits match it: in a two-bit table
      // the one-bit code 0 takes slots 0 and 2, whatever bit follows.
      for (std::size_t fill = reversed; fill < table_.size(); fill += std::size_t{1} << len)
        table_[fill] = static_cast<std::uint16_t>(s << 4 | len);
    }
    return true;
  }
  unsigned bits() const { return bits_; }
  // The entry for the next `bits()` input bits: symbol << 4 | length, 0 for no code.
  std::uint16_t Entry(std::uint32_t peeked) const { return table_[peeked]; }

 private:
  std::vector<std::uint16_t> table_;
  unsigned bits_ = 0;
};

}  // namespace

struct ScreeningDecoder::Codes {
  Code literals, distances;
};

namespace {

std::shared_ptr<const ScreeningDecoder::Codes> FixedCodes() {
  // One shared object for all fixed blocks: AlignedWith compares tables by pointer, so two
  // decoders that entered a fixed block separately can still match.
  static const std::shared_ptr<const ScreeningDecoder::Codes> fixed = [] {
    auto codes = std::make_shared<ScreeningDecoder::Codes>();
    std::array<std::uint8_t, 288> lit{};
    for (unsigned s = 0; s < 288; ++s) lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::array<std::uint8_t, 30> dist{};
    dist.fill(5);
    codes->literals.Build(lit.data(), 288, Completeness::Required);
    // 30 codes of 5 bits leave two of the 32 patterns unused; their entries stay 0 and decode as
    // invalid.
    codes->distances.Build(dist.data(), 30, Completeness::Fixed);
    return codes;
  }();
  return fixed;
}

}  // namespace

ScreeningDecoder::ScreeningDecoder(std::span<const std::uint8_t> stream, const ScreenRules& rules)
    : stream_(stream), rules_(rules), window_(kWindow) {}

void ScreeningDecoder::FlipBit(std::uint64_t bit) {
  // Bytes loaded later get the flip in ByteAt; those already in the buffer are not loaded again,
  // so the bit is flipped just once. With position 10 and 6 bits held, flipping bit 13 toggles
  // buffer bit 3.
  flip_ = bit;
  // A bit already read ahead is flipped where it lies.
  if (bit >= position_ && bit < position_ + held_) buffer_ ^= std::uint64_t{1} << (bit - position_);
}

std::uint8_t ScreeningDecoder::ByteAt(std::uint64_t index) const {
  // Zeros past the end let Peek read a full table index near the last symbol; Run reports an
  // overrun only once such bits are really consumed.
  if (index >= stream_.size()) return 0;
  std::uint8_t byte = stream_[index];
  if (index == flip_ / 8) byte ^= static_cast<std::uint8_t>(1u << (flip_ % 8));
  return byte;
}

std::uint32_t ScreeningDecoder::Peek(unsigned count) {
  while (held_ < count) {
    // position_ + held_ is a multiple of 8 throughout: loading adds 8, and Drop moves bits from
    // one to the other. The division therefore names the next whole byte to load.
    buffer_ |= std::uint64_t{ByteAt((position_ + held_) / 8)} << held_;
    held_ += 8;
  }
  return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
}

void ScreeningDecoder::Drop(unsigned count) {
  buffer_ >>= count;
  held_ -= count;
  position_ += count;
}

std::uint32_t ScreeningDecoder::Take(unsigned count) {
  const std::uint32_t value = Peek(count);
  Drop(count);
  return value;
}

// May end past `stopBit`, because a symbol or header is never split. After a broken rule the
// decoder may stand in the middle of a symbol.
ScreenStop ScreeningDecoder::Run(std::uint64_t stopBit) {
  const std::uint64_t streamBits = stream_.size() * 8;
  while (position_ < stopBit) {
    ScreenStop step = ScreenStop::Reached;
    switch (state_) {
      case State::Done:
        return ScreenStop::StreamEnd;
      case State::BlockStart:
        step = StartBlock();
        break;
      case State::Stored:
        // Peek leaves the byte in place, so the observer sees the position of its first bit and
        // the Take below still reads it.
        if (observer_) {
          DecodedSymbol stored{position_, outputSize_, 8, true, static_cast<std::uint8_t>(Peek(8))};
          observer_->Decoded(stored, *this);
        }
        step = Put(static_cast<std::uint8_t>(Take(8)));
        if (--storedLeft_ == 0) state_ = lastBlock_ ? State::Done : State::BlockStart;
        break;
      case State::Coded:
        step = DecodeSymbol();
        break;
    }
    // Checked before the step's own result: a rule broken by the zeros read past the end counts as
    // an overrun.
    if (position_ > streamBits) return ScreenStop::Overrun;
    if (step != ScreenStop::Reached) return step;
  }
  return state_ == State::Done ? ScreenStop::StreamEnd : ScreenStop::Reached;
}

ScreenStop ScreeningDecoder::StartBlock() {
  lastBlock_ = Take(1) != 0;
  const unsigned type = Take(2);
  if (type == 0) {
    // Skips to the byte boundary: from position 3 it drops 5 bits, from position 8 none. These
    // bits are already in the buffer, since the held bits end on a byte boundary, so no Peek is
    // needed.
    Drop((8 - position_ % 8) % 8);
    const std::uint32_t length = Take(16);
    // The length is followed by its complement: 5 goes with 0xFFFA, and their xor is 0xFFFF.
    if ((length ^ Take(16)) != 0xFFFF) return ScreenStop::InvalidCode;
    // A stored block: the compressor matched nothing across it.
    guarded_ = false;
    storedLeft_ = length;
    // An empty stored block never enters Stored, where decrementing a count of 0 would wrap.
    state_ = length != 0 ? State::Stored : lastBlock_ ? State::Done : State::BlockStart;
    return ScreenStop::Reached;
  }
  if (type == 1) {
    codes_ = FixedCodes();
    state_ = State::Coded;
    return ScreenStop::Reached;
  }
  if (type != 2) return ScreenStop::InvalidCode;

  const unsigned nlen = Take(5) + 257, ndist = Take(5) + 1, ncode = Take(4) + 4;
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  // The fields can give up to 288 and 32. These limits keep the symbols within the base tables and
  // the sum within the 316 lengths below.
  if (nlen > 286 || ndist > 30) return ScreenStop::InvalidCode;
  std::array<std::uint8_t, 19> codeLengths{};
  // Lengths the header leaves out stay 0, meaning the symbol has no code.
  for (unsigned i = 0; i < ncode; ++i) codeLengths[kOrder[i]] = static_cast<std::uint8_t>(Take(3));
  Code lengthCode;
  if (!lengthCode.Build(codeLengths.data(), 19, Completeness::Required)) return ScreenStop::InvalidCode;
  std::array<std::uint8_t, 316> lengths{};
  // Literal and distance lengths form one sequence, so a repeat may cross between them: with nlen
  // 257, a run of 6 from n = 255 sets the last two literal lengths and the first four distance
  // lengths.
  for (unsigned n = 0; n < nlen + ndist;) {
    const std::uint16_t entry = lengthCode.Entry(Peek(lengthCode.bits()));
    if ((entry & 15) == 0) return ScreenStop::InvalidCode;
    Drop(entry & 15);
    const unsigned symbol = entry >> 4;
    unsigned repeat = 1;
    std::uint8_t value = static_cast<std::uint8_t>(symbol);
    if (symbol == 16) {
      if (n == 0) return ScreenStop::InvalidCode;
      value = lengths[n - 1];
      repeat = 3 + Take(2);
    } else if (symbol == 17) {
      value = 0;
      repeat = 3 + Take(3);
    } else if (symbol == 18) {
      value = 0;
      repeat = 11 + Take(7);
    }
    // Tested before writing, so a run can pass neither the announced count nor the array.
    if (n + repeat > nlen + ndist) return ScreenStop::InvalidCode;
    while (repeat-- > 0) lengths[n++] = value;
  }
  if (lengths[256] == 0) return ScreenStop::InvalidCode;  // a block must be able to end
  auto codes = std::make_shared<Codes>();
  if (!codes->literals.Build(lengths.data(), nlen, Completeness::OneSymbolAllowed) ||
      !codes->distances.Build(lengths.data() + nlen, ndist, Completeness::OneSymbolAllowed))
    return ScreenStop::InvalidCode;
  // The tables are replaced, never changed, so copies of this decoder still in the previous block
  // keep theirs.
  codes_ = std::move(codes);
  state_ = State::Coded;
  return ScreenStop::Reached;
}

ScreenStop ScreeningDecoder::DecodeSymbol() {
  const Code& literals = codes_->literals;
  DecodedSymbol seen{position_, outputSize_};
  const std::uint16_t entry = literals.Entry(Peek(literals.bits()));
  if ((entry & 15) == 0) return ScreenStop::InvalidCode;
  Drop(entry & 15);
  const unsigned symbol = entry >> 4;
  seen.codeBits = entry & 15;
  if (symbol < 256) {
    seen.byte = static_cast<std::uint8_t>(symbol);
    // The observer is told before Put judges the byte, so it may see a byte that is then refused.
    if (observer_) observer_->Decoded(seen, *this);
    return Put(static_cast<std::uint8_t>(symbol));
  }
  // The end of a block gives no output, is not shown to the observer and leaves the guard after a
  // match standing for the next block.
  if (symbol == 256) {
    state_ = lastBlock_ ? State::Done : State::BlockStart;
    return ScreenStop::Reached;
  }
  // The fixed code has patterns for 286 and 287 too, which would index past the length tables.
  if (symbol > 285) return ScreenStop::InvalidCode;
  const unsigned index = symbol - 257;
  // Symbol 266 has index 9: base 13 and one extra bit, so length 13 or 14.
  const unsigned length = kLengthBase[index] + Take(kLengthExtra[index]);
  const Code& distances = codes_->distances;
  seen.distanceBit = position_;
  const std::uint16_t distanceEntry = distances.Entry(Peek(distances.bits()));
  if ((distanceEntry & 15) == 0) return ScreenStop::InvalidCode;
  Drop(distanceEntry & 15);
  const unsigned d = distanceEntry >> 4;
  if (d > 29) return ScreenStop::InvalidCode;
  // Distance symbol 10 has base 33 and 4 extra bits, so it covers 33 to 48.
  const unsigned distance = kDistanceBase[d] + Take(kDistanceExtra[d]);
  if (observer_) {
    seen.length = length;
    seen.distance = distance;
    seen.distanceCodeBits = distanceEntry & 15;
    seen.distanceSymbol = d;
    observer_->Decoded(seen, *this);
  }
  return Copy(length, distance);
}

// Reads the stream itself, not the buffer, and so ignores the decoder's own flip: only `flipped`
// applies. That lets an observer test other flips without moving the decoder.
std::uint32_t ScreeningDecoder::BitsAt(std::uint64_t from, unsigned count, std::uint64_t flipped) const {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint64_t bit = from + i;
    const std::uint32_t b = bit / 8 < stream_.size() ? (stream_[bit / 8] >> (bit % 8)) & 1u : 0u;
    value |= (b ^ (bit == flipped ? 1u : 0u)) << i;
  }
  return value;
}

std::uint16_t ScreeningDecoder::LiteralCodeAt(std::uint64_t bit, std::uint64_t flipped) const {
  // The tables are those of the block the decoder stands in now, so the answer has meaning only
  // for bits of that block.
  if (state_ != State::Coded || !codes_) return 0;
  return codes_->literals.Entry(BitsAt(bit, codes_->literals.bits(), flipped));
}

std::uint16_t ScreeningDecoder::DistanceCodeAt(std::uint64_t bit, std::uint64_t flipped) const {
  if (state_ != State::Coded || !codes_) return 0;
  return codes_->distances.Entry(BitsAt(bit, codes_->distances.bits(), flipped));
}

void ScreeningDecoder::AppendRecentOutput(std::vector<std::uint8_t>& into) const {
  const std::uint64_t count = std::min<std::uint64_t>(outputSize_, kWindow);
  for (std::uint64_t at = outputSize_ - count; at < outputSize_; ++at) into.push_back(window_[at & kWindowMask]);
}

unsigned DistanceBase(unsigned symbol) { return kDistanceBase[symbol]; }
unsigned DistanceExtraBits(unsigned symbol) { return kDistanceExtra[symbol]; }

ScreenStop ScreeningDecoder::Put(std::uint8_t byte) {
  // Too much output or a foreign byte is refused before it is stored; a lengthening byte is stored
  // and then reported.
  if (outputSize_ >= rules_.outputLimit) return ScreenStop::TooLong;
  if (rules_.xmlText && IsForeignToXml(byte)) return ScreenStop::ForeignByte;
  const bool lengthens = guarded_ && byte == forbidden_;
  // The guard covers one byte only, the first after a match, whether a literal or the start of
  // another match.
  guarded_ = false;
  window_[outputSize_++ & kWindowMask] = byte;
  return lengthens && rules_.extendsMatches ? ScreenStop::Lengthened : ScreenStop::Reached;
}

ScreenStop ScreeningDecoder::Copy(unsigned length, unsigned distance) {
  if (distance > outputSize_) return ScreenStop::FarDistance;
  for (unsigned i = 0; i < length; ++i) {
    // The source is worked out anew for each byte, so a match may overlap itself: distance 1
    // repeats the last byte. At distance 32768 source and target share a slot, which is read
    // before it is overwritten.
    const ScreenStop step = Put(window_[(outputSize_ - distance) & kWindowMask]);
    if (step != ScreenStop::Reached) return step;
  }
  // A match of 258 could not have grown, so nothing is forbidden after it. Otherwise, after "abcd"
  // and a match of length 2 at distance 4, the output is "abcdab" and the next byte must not be
  // 'c', or the match would have had length 3.
  if (length < kLongestMatch) {
    guarded_ = true;
    forbidden_ = window_[(outputSize_ - distance) & kWindowMask];
  }
  return ScreenStop::Reached;
}

bool ScreeningDecoder::AlignedWith(const ScreeningDecoder& other) const {
  // The flip must lie behind both: a flipped bit still ahead (read ahead into the buffer or not) would
  // make the futures differ.
  const auto behind = [](const ScreeningDecoder& d) { return d.flip_ == UINT64_MAX || d.flip_ < d.position_; };
  // Buffers are not compared: with both flips behind and equal positions, the bits ahead are the
  // same. This assumes both decoders read the same stream under the same rules. The forbidden byte
  // counts only while guarded, as it is stale otherwise.
  return behind(*this) && behind(other) && position_ == other.position_ && outputSize_ == other.outputSize_ &&
         state_ == other.state_ && lastBlock_ == other.lastBlock_ && storedLeft_ == other.storedLeft_ &&
         codes_ == other.codes_ && guarded_ == other.guarded_ && (!guarded_ || forbidden_ == other.forbidden_);
}

bool ScreeningDecoder::SameStateAs(const ScreeningDecoder& other, std::uint64_t since) const {
  if (!AlignedWith(other)) return false;
  // Bytes older than the window can no longer be copied, so they are left out. If `since` is not
  // below the output size, nothing is compared.
  for (std::uint64_t at = std::max(since, outputSize_ - std::min<std::uint64_t>(outputSize_, kWindow)); at < outputSize_;) {
    // The ring in at most two runs: up to its end, then from its start.
    const std::size_t from = at & kWindowMask;
    // From 32000 to 33000 the first run takes 768 bytes to the ring's end and the second the other
    // 232 from its start.
    const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(outputSize_ - at, kWindow - from));
    if (std::memcmp(window_.data() + from, other.window_.data() + from, run) != 0) return false;
    at += run;
  }
  return true;
}

// The position is not checked: one outside the last 32 KiB of output gives whatever byte shares
// its slot.
std::uint8_t ScreeningDecoder::RecentByte(std::uint64_t position) const { return window_[position & kWindowMask]; }
