#include "salvage/restore/syndrome_flip.h"


#include <algorithm>
#include <array>
#include <vector>

#include "salvage/restore/crc32_tables.h"
#include "salvage/restore/screening_decoder.h"
#include "salvage/restore/whole_inflate.h"
#include "salvage/restore/xml_bytes.h"

namespace {

using crc32_tables::kTables;

// Input per segment of the pass back: its symbols and candidates are held at once (a few MiB at
// most), a copy of the decoder (32 KiB) per segment for the whole stream.
constexpr std::uint64_t kSegmentBits = 1u << 18;
// The largest stream passed: its segments' copies stay within 16 MiB.
constexpr std::uint64_t kLargestStream = 16u << 20;
constexpr std::uint64_t kWindow = 32768;
constexpr std::size_t kOutputPiece = 64 * 1024;
// Candidates are drawn from the allowance in lots: a try each, without a clock read each.
constexpr std::uint64_t kTriesPerLot = 4096;

// The CRC-32 of what `stream` inflates to, when zlib takes it to its end at exactly `size` bytes.
std::optional<std::uint32_t> CrcOfWholeOutput(std::span<const std::uint8_t> stream, std::uint64_t size,
                                              EntryAllowance& allowance) {
  const WholeInflate inflated = InflateWhole(stream, size, kOutputPiece);
  allowance.Spend(inflated.output + inflated.input);
  return inflated.EndedAt(size) ? std::optional<std::uint32_t>(inflated.crc) : std::nullopt;
}

// A change of one byte: the original value the flip would give back, and the flipped bit.
struct Alternative {
  std::uint64_t bit;
  std::uint16_t value;  // a literal's byte, or a match's distance
};

struct Symbol {
  std::uint64_t outputAt;
  std::uint32_t length;    // 1 for a literal
  std::uint32_t distance;  // 0 for a literal
  std::uint32_t firstAlternative, alternatives;
};

// One segment's symbols as decoded, each with the flips that keep the stream aligned, and its output
// (with the 32 KiB before it that its matches reach into).
class SegmentLog : public SymbolObserver {
 public:
  SegmentLog(const ScreeningDecoder& start, bool xmlText) : xmlText_(xmlText) {
    start.AppendRecentOutput(output_);
    base_ = start.outputSize() - output_.size();
  }

  void Decoded(const DecodedSymbol& s, const ScreeningDecoder& decoder) override {
    const auto first = static_cast<std::uint32_t>(alternatives_.size());
    if (s.distance == 0) {
      NoteLiteralAlternatives(s, decoder);
      output_.push_back(s.byte);
    } else {
      NoteDistanceAlternatives(s, decoder);
      if (s.distance > output_.size()) {
        failed_ = true;  // the decoder stops here too: a match before the output's start
        return;
      }
      for (unsigned i = 0; i < s.length; ++i) output_.push_back(output_[output_.size() - s.distance]);
    }
    symbols_.push_back({s.outputAt, s.length, s.distance, first,
                        static_cast<std::uint32_t>(alternatives_.size()) - first});
  }

  std::uint8_t At(std::uint64_t position) const { return output_[position - base_]; }
  const std::vector<Symbol>& symbols() const { return symbols_; }
  const Alternative* alternatives(const Symbol& s) const { return alternatives_.data() + s.firstAlternative; }
  bool failed() const { return failed_; }

 private:
  void Add(std::uint64_t bit, unsigned value) { alternatives_.push_back({bit, static_cast<std::uint16_t>(value)}); }

  // The other literals a flip in this one's code reads as, with a code of the same length; for a
  // stored byte, each of its bits.
  void NoteLiteralAlternatives(const DecodedSymbol& s, const ScreeningDecoder& decoder) {
    for (unsigned k = 0; k < s.codeBits; ++k) {
      unsigned value = s.byte ^ (1u << k);
      if (!s.stored) {
        const std::uint16_t entry = decoder.LiteralCodeAt(s.bit, s.bit + k);
        value = entry >> 4;
        if ((entry & 15) != s.codeBits || value >= 256) continue;
      }
      if (!xmlText_ || !IsForeignToXml(static_cast<std::uint8_t>(value))) Add(s.bit + k, value);
    }
  }

  // The other distances a flip gives with as many bits read: in the distance code (another code whose
  // length and extra bits add up to the same) or in its extra bits. Only for a match that does not
  // overlap itself: then none of its bytes is copied from another of them, and each is changed on its own.
  void NoteDistanceAlternatives(const DecodedSymbol& s, const ScreeningDecoder& decoder) {
    if (s.distance < s.length) return;
    const unsigned extraBits = DistanceExtraBits(s.distanceSymbol);
    const unsigned extra = s.distance - DistanceBase(s.distanceSymbol);
    auto add = [&](std::uint64_t bit, unsigned distance) {
      if (distance != s.distance && distance <= s.outputAt && distance <= kWindow) Add(bit, distance);
    };
    for (unsigned k = 0; k < s.distanceCodeBits; ++k) {
      const std::uint64_t bit = s.distanceBit + k;
      const std::uint16_t entry = decoder.DistanceCodeAt(s.distanceBit, bit);
      const unsigned symbol = entry >> 4, codeBits = entry & 15u;
      if (codeBits == 0 || symbol > 29 || codeBits + DistanceExtraBits(symbol) != s.distanceCodeBits + extraBits)
        continue;
      add(bit, DistanceBase(symbol) + decoder.BitsAt(s.distanceBit + codeBits, DistanceExtraBits(symbol), bit));
    }
    const std::uint64_t extraAt = s.distanceBit + s.distanceCodeBits;
    for (unsigned k = 0; k < extraBits; ++k) add(extraAt + k, DistanceBase(s.distanceSymbol) + (extra ^ (1u << k)));
  }

  bool xmlText_;
  std::vector<std::uint8_t> output_;
  std::uint64_t base_ = 0;
  std::vector<Symbol> symbols_;
  std::vector<Alternative> alternatives_;
  bool failed_ = false;
};

// The CRC change of a byte changed at one place: columns[b] is the change of its bit b. A byte's
// change is the sum of x^(8 * bytes after it) over the byte and its copies, times step[change].
struct Columns {
  std::array<std::uint32_t, 8> bit;
  // From the sum of the powers of x (already times step[0x80], the change of bit 7).
  explicit Columns(std::uint32_t sum) {
    bit[7] = sum;
    for (int b = 6; b >= 0; --b) bit[b] = crc32_tables::ZeroBit(bit[b + 1]);
  }
  std::uint32_t Of(std::uint8_t change) const {
    std::uint32_t v = 0;
    for (unsigned b = 0; change != 0; ++b, change >>= 1)
      if (change & 1) v ^= bit[b];
    return v;
  }
};

// The pass back over the output, one byte at a time from the last: each byte's sum of powers (its own
// and its copies'), handed on to the byte it was copied from. Copies reach 32 KiB back, so a ring of
// 64 KiB sums holds every one still open.
class SumsBack {
 public:
  explicit SumsBack(std::uint64_t size) : ring_(kRing, 0), next_(size), power_(kTables.step[0x80]) {}

  // The finished sum of byte `position` (the next one back; true when it is), handed to `source`
  // (its copy's source) unless that is none.
  bool Visit(std::uint64_t position, std::uint32_t& sum) {
    if (next_ == 0 || position != next_ - 1) return false;
    --next_;
    std::uint32_t& slot = ring_[position & (kRing - 1)];
    sum = slot ^ power_;
    slot = 0;
    power_ = crc32_tables::ZeroByte(power_);
    return true;
  }
  void HandOn(std::uint64_t source, std::uint32_t sum) { ring_[source & (kRing - 1)] ^= sum; }

 private:
  static constexpr std::size_t kRing = 65536;
  std::vector<std::uint32_t> ring_;
  std::uint64_t next_;
  std::uint32_t power_;
};

class SyndromeSearch {
 public:
  SyndromeSearch(std::uint32_t syndrome, std::uint64_t size, bool xmlText, EntryAllowance& allowance)
      : syndrome_(syndrome), xmlText_(xmlText), sums_(size), allowance_(allowance) {}

  // Goes back over one segment's symbols. False when the search must end: the allowance refused, the
  // pass lost its step, or a second candidate explains the syndrome (then neither is taken).
  bool Segment(const SegmentLog& log) {
    const std::vector<Symbol>& symbols = log.symbols();
    std::uint64_t spanWork = 0;
    for (auto s = symbols.rbegin(); s != symbols.rend(); ++s) {
      columns_.clear();
      for (std::uint32_t i = s->length; i-- > 0;) {
        std::uint32_t sum = 0;
        if (!sums_.Visit(s->outputAt + i, sum)) return false;
        if (s->distance != 0) sums_.HandOn(s->outputAt + i - s->distance, sum);
        columns_.emplace_back(sum);
      }
      std::reverse(columns_.begin(), columns_.end());
      const Alternative* alternatives = log.alternatives(*s);
      for (std::uint32_t a = 0; a < s->alternatives; ++a) {
        std::uint32_t change = 0;
        if (!Change(log, *s, alternatives[a].value, change)) continue;
        spanWork += s->length;
        if (++pendingTries_ == kTriesPerLot && !DrawTries()) return false;
        if (change != syndrome_) continue;
        if (found_) return ambiguous_ = true, false;
        found_ = alternatives[a].bit;
      }
    }
    allowance_.Spend(spanWork);
    return !allowance_.exhausted();
  }

  // The one candidate found, once the pass went through and its tries were granted.
  std::optional<std::uint64_t> Finish() {
    if (ambiguous_ || !DrawTries()) return std::nullopt;
    return found_;
  }

 private:
  bool DrawTries() {
    const std::uint64_t lot = pendingTries_;
    pendingTries_ = 0;
    return allowance_.Try(lot);
  }

  // The CRC change the symbol's bytes would make restored with `value` (its literal's byte, or its
  // match's distance); false when a restored byte is one XML text never holds.
  bool Change(const SegmentLog& log, const Symbol& s, unsigned value, std::uint32_t& change) {
    if (s.distance == 0) {
      change = columns_[0].Of(static_cast<std::uint8_t>(log.At(s.outputAt) ^ value));
      return true;
    }
    restored_.resize(s.length);
    for (std::uint32_t i = 0; i < s.length; ++i) {
      // The match as it was may overlap itself: its later bytes then come from its earlier ones.
      const std::uint64_t source = s.outputAt + i - value;
      restored_[i] = source < s.outputAt ? log.At(source) : restored_[source - s.outputAt];
      if (xmlText_ && IsForeignToXml(restored_[i])) return false;
      change ^= columns_[i].Of(static_cast<std::uint8_t>(restored_[i] ^ log.At(s.outputAt + i)));
    }
    return true;
  }

  std::uint32_t syndrome_;
  bool xmlText_;
  SumsBack sums_;
  EntryAllowance& allowance_;
  std::vector<Columns> columns_;
  std::vector<std::uint8_t> restored_;
  std::uint64_t pendingTries_ = 0;
  std::optional<std::uint64_t> found_;
  bool ambiguous_ = false;
};

// Copies of the decoder at the start of each segment, from a pass to the stream's end; nothing when the
// decoder does not reach the end at exactly `size` bytes.
std::vector<ScreeningDecoder> SegmentStarts(std::span<const std::uint8_t> stream, std::uint64_t size,
                                            EntryAllowance& allowance) {
  ScreeningDecoder decoder(stream, ScreenRules{size, false, false});
  std::vector<ScreeningDecoder> starts{decoder};
  for (;;) {
    const ScreenStop stop = decoder.Run(decoder.position() + kSegmentBits);
    if (stop == ScreenStop::StreamEnd) break;
    if (stop != ScreenStop::Reached || !allowance.TimeLeft()) return {};
    starts.push_back(decoder);
  }
  allowance.Spend(decoder.outputSize() + decoder.position() / 8);
  if (decoder.outputSize() != size) return {};
  return starts;
}

}  // namespace

std::optional<std::uint64_t> FindFlipFromSyndrome(std::span<const std::uint8_t> stream, const ExpectedOutput& expected,
                                                   EntryAllowance& allowance) {
  if (stream.empty() || stream.size() > kLargestStream || expected.size == 0 || !allowance.TimeLeft())
    return std::nullopt;
  const std::optional<std::uint32_t> found = CrcOfWholeOutput(stream, expected.size, allowance);
  if (!found || *found == expected.crc32) return std::nullopt;
  std::vector<ScreeningDecoder> starts = SegmentStarts(stream, expected.size, allowance);
  if (starts.empty()) return std::nullopt;

  // Of equal lengths, the CRC-32s' xor is the CRC of the bytes' xor from a zero register.
  SyndromeSearch search(*found ^ expected.crc32, expected.size, expected.xmlText, allowance);
  std::uint64_t end = UINT64_MAX;
  for (std::size_t k = starts.size(); k-- > 0;) {
    if (!allowance.TimeLeft()) return std::nullopt;
    ScreeningDecoder& decoder = starts[k];
    SegmentLog log(decoder, expected.xmlText);
    decoder.Observe(&log);
    const std::uint64_t fromBit = decoder.position(), fromOutput = decoder.outputSize();
    const ScreenStop stop = decoder.Run(end);
    decoder.Observe(nullptr);
    allowance.Spend((decoder.outputSize() - fromOutput) + (decoder.position() - fromBit) / 8);
    if (log.failed() || (stop != ScreenStop::Reached && stop != ScreenStop::StreamEnd)) return std::nullopt;
    if (!search.Segment(log)) return std::nullopt;
    // The segment's copy is done with: its window goes back now, not at the end.
    end = fromBit;
    starts.pop_back();
  }
  return search.Finish();
}
