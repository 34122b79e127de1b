#include "salvage/restore/flipped_bit_search.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "salvage/restore/candidate_screen.h"
#include "salvage/restore/compressor_conformity.h"
#include "salvage/restore/screening_decoder.h"
#include "salvage/restore/syndrome_flip.h"
#include "salvage/restore/xml_bytes.h"

namespace {

// Input per inflate call in the first pass: the sign of damage is placed to within this many bytes.
constexpr std::size_t kSurveyPiece = 256;
// Input between two snapshots, and how many are kept (the nearest to the sign of damage): a try
// re-inflates at most this much before reaching its bit, and the kept ones reach 1 Mbit back.
constexpr std::uint64_t kSnapshotSpacing = 2048;
constexpr std::size_t kKeptSnapshots = 64;
// Block starts whose headers are tried early.
constexpr std::size_t kKeptBlockStarts = 2;
// Two flips: how far past the damaged stream's first broken rule a candidate for the first flip must
// decode cleanly to be kept, how many of the best are kept, and the tries the search for the second may
// spend for each one kept: first a quick look, then the rest.
constexpr std::uint64_t kPastSign = 64;
constexpr std::size_t kKeptFirstFlips = 64;
constexpr std::uint64_t kQuickSecondFlipTries = 512;
constexpr std::uint64_t kSecondFlipTries = 8192;
// The candidates nearest the sign of damage (in the search's order) tried for one flip before two.
constexpr std::uint64_t kNearCandidates = 4096;
// The bits just before the sign of damage tried before the block headers.
constexpr std::uint64_t kNearestFirst = 256;
// A dynamic block header is at most 14 + 19 * 3 + 320 * 7 bits, plus the repeat codes' extra bits.
constexpr std::uint64_t kLongestHeaderBits = 3200;
constexpr std::size_t kOutputPiece = 64 * 1024;
// The first pass looks at the Stop flag and the clock once every this many inflate calls.
constexpr unsigned kSurveyCallsPerCheck = 256;

// An output piece no larger than the whole output (one more byte shows output beyond it): most entries
// are a few KiB, and a piece is allocated for every pass and every search.
std::size_t OutputPieceFor(const ExpectedOutput& expected) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(kOutputPiece, expected.size + 1));
}

bool HoldsForeignByte(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (IsForeignToXml(data[i])) return true;
  return false;
}

// A raw inflater, fresh or a copy of another's whole state (window and bit buffer included).
class Inflater {
 public:
  Inflater() { ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  explicit Inflater(Inflater& original) { ready_ = inflateCopy(&z_, &original.z_) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& z() { return z_; }
  // Input bits drawn into the bit buffer but not yet decoded.
  unsigned pendingBits() const { return static_cast<unsigned>(z_.data_type & 63); }

 private:
  z_stream z_{};
  bool ready_ = false;
};

// The inflater as it stood at one point of the first pass, with the output's CRC and size so far.
struct Snapshot {
  std::shared_ptr<Inflater> inflater;  // null: the stream's start, where a fresh inflater stands
  std::uint64_t inputBytes = 0;        // input drawn so far
  unsigned pendingBits = 0;            // of that input, bits still in the bit buffer
  std::uint64_t outputSize = 0;
  std::uint32_t crc = 0;

  // The first input bit not yet decoded: a flip at or after it can be tried from here.
  std::uint64_t firstOpenBit() const { return inputBytes * 8 - pendingBits; }
};

struct BlockStart {
  Snapshot snapshot;
  std::uint64_t headerEnd = 0;  // bit after the header; 0 while unknown
};

// What the first pass found: the sign of damage and the snapshots before it.
struct Survey {
  std::uint64_t damageBit = 0;
  bool intact = false;
  std::deque<Snapshot> spaced;
  std::deque<BlockStart> blocks;
};

Snapshot Take(Inflater& inflater, std::uint64_t outputSize, std::uint32_t crc) {
  auto copy = std::make_shared<Inflater>(inflater);
  if (!copy->ready()) return {};  // no memory: the stream's start serves instead
  return {copy, inflater.z().total_in, inflater.pendingBits(), outputSize, crc};
}

// Notes a block start (the inflater stopped just after an end-of-block code) or a header's end.
void NoteBlockBoundary(Inflater& inflater, std::uint64_t outputSize, std::uint32_t crc, Survey& survey) {
  const z_stream& z = inflater.z();
  const std::uint64_t bit = z.total_in * 8 - inflater.pendingBits();
  if ((z.data_type & 256) && !survey.blocks.empty() && survey.blocks.back().headerEnd == 0)
    survey.blocks.back().headerEnd = bit;
  if (!(z.data_type & 128) || survey.blocks.back().snapshot.firstOpenBit() == bit) return;
  survey.blocks.push_back({Take(inflater, outputSize, crc), 0});
  if (survey.blocks.size() > kKeptBlockStarts) survey.blocks.pop_front();
}

// Inflates `in` up to its first sign of damage, or up to byte `stopByte`, keeping snapshots on the way.
Survey SurveyStream(std::span<const std::uint8_t> in, std::uint64_t stopByte, const ExpectedOutput& expected,
                    EntryAllowance& allowance) {
  Survey survey;
  survey.blocks.push_back({});
  Inflater inflater;
  if (!inflater.ready()) return survey;
  z_stream& z = inflater.z();
  std::vector<std::uint8_t> out(OutputPieceFor(expected));
  std::uint32_t crc = 0;
  std::uint64_t produced = 0;
  std::uint64_t nextSnapshot = kSnapshotSpacing;
  // The pass counts its work as it goes, so that an allowance smaller than the stream ends it there.
  std::uint64_t counted = 0;
  auto count = [&] {
    allowance.Spend(produced + z.total_in - counted);
    counted = produced + z.total_in;
  };
  for (unsigned calls = 1;; ++calls) {
    if (calls % kSurveyCallsPerCheck == 0) {
      count();
      if (!allowance.TimeLeft()) return {};
    }
    if (z.avail_in == 0 && z.total_in < stopByte) {
      if (z.total_in >= nextSnapshot) {
        survey.spaced.push_back(Take(inflater, produced, crc));
        if (survey.spaced.size() > kKeptSnapshots) survey.spaced.pop_front();
        nextSnapshot = z.total_in + kSnapshotSpacing;
      }
      z.next_in = const_cast<std::uint8_t*>(in.data()) + z.total_in;
      z.avail_in = static_cast<uInt>(std::min<std::uint64_t>(kSurveyPiece, stopByte - z.total_in));
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_TREES);
    const std::size_t chunk = out.size() - z.avail_out;
    crc = static_cast<std::uint32_t>(crc32(crc, out.data(), static_cast<uInt>(chunk)));
    produced += chunk;
    if (produced > expected.size || (expected.xmlText && HoldsForeignByte(out.data(), chunk))) break;
    if (rc == Z_STREAM_END) {
      survey.intact = produced == expected.size && crc == expected.crc32;
      break;
    }
    // Z_BUF_ERROR: no progress, so the input is used up before the stream ended.
    if (rc != Z_OK) break;
    NoteBlockBoundary(inflater, produced, crc, survey);
  }
  survey.damageBit = z.total_in * 8;
  count();
  return survey;
}

// The `count` (at most 16) input bits from bit `from` on, in stream order from the lowest bit up.
int BitsAt(std::span<const std::uint8_t> in, std::uint64_t from, unsigned count) {
  int value = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint64_t bit = from + i;
    value |= ((in[bit / 8] >> (bit % 8)) & 1) << i;
  }
  return value;
}

class CandidateTrial {
 public:
  CandidateTrial(std::span<std::uint8_t> in, const ExpectedOutput& expected, EntryAllowance& allowance)
      : in_(in), expected_(expected), allowance_(allowance), out_(OutputPieceFor(expected)) {}

  // True when the stream with bit `bit` flipped, inflated from `from`, gives exactly the expected output.
  bool Restores(std::uint64_t bit, const Snapshot& from) {
    std::unique_ptr<Inflater> inflater =
        from.inflater ? std::make_unique<Inflater>(*from.inflater) : std::make_unique<Inflater>();
    if (!inflater->ready()) return false;
    z_stream& z = inflater->z();
    const std::uint64_t drawnBits = from.inputBytes * 8;
    if (bit < drawnBits) {
      if (!PrimeFlipped(z, from.firstOpenBit(), drawnBits, bit)) return false;
      return InflateRest(z, from);
    }
    std::uint8_t& byte = in_[bit / 8];
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    byte ^= mask;
    const bool restores = InflateRest(z, from);
    byte ^= mask;
    return restores;
  }

 private:
  // The bit buffer emptied and refilled with the same bits, `bit` flipped.
  bool PrimeFlipped(z_stream& z, std::uint64_t first, std::uint64_t end, std::uint64_t bit) {
    if (inflatePrime(&z, -1, 0) != Z_OK) return false;
    for (std::uint64_t at = first; at < end;) {
      const auto count = static_cast<unsigned>(std::min<std::uint64_t>(16, end - at));
      int value = BitsAt(in_, at, count);
      if (bit >= at && bit < at + count) value ^= 1 << (bit - at);
      if (inflatePrime(&z, static_cast<int>(count), value) != Z_OK) return false;
      at += count;
    }
    return true;
  }

  // Counts the bytes it decoded as the try's work.
  bool InflateRest(z_stream& z, const Snapshot& from) {
    z.next_in = in_.data() + from.inputBytes;
    z.avail_in = static_cast<uInt>(in_.size() - from.inputBytes);
    const std::uint64_t inputBefore = z.total_in;
    std::uint64_t produced = from.outputSize;
    const bool restores = InflateRestCounted(z, from, produced);
    allowance_.Spend((produced - from.outputSize) + (z.total_in - inputBefore));
    return restores;
  }

  bool InflateRestCounted(z_stream& z, const Snapshot& from, std::uint64_t& produced) {
    std::uint32_t crc = from.crc;
    for (;;) {
      z.next_out = out_.data();
      z.avail_out = static_cast<uInt>(out_.size());
      const int rc = inflate(&z, Z_NO_FLUSH);
      const std::size_t chunk = out_.size() - z.avail_out;
      produced += chunk;
      if (produced > expected_.size || (expected_.xmlText && HoldsForeignByte(out_.data(), chunk))) return false;
      crc = static_cast<std::uint32_t>(crc32(crc, out_.data(), static_cast<uInt>(chunk)));
      if (rc == Z_STREAM_END) return produced == expected_.size && crc == expected_.crc32;
      if (rc != Z_OK) return false;  // an error, or the input used up before the stream's end
    }
  }

  std::span<std::uint8_t> in_;
  const ExpectedOutput& expected_;
  EntryAllowance& allowance_;
  std::vector<std::uint8_t> out_;
};

// The snapshot nearest before `bit`: the stream's start when none of the kept ones is.
const Snapshot& NearestBefore(const Survey& survey, std::uint64_t bit) {
  static const Snapshot kStart;
  const Snapshot* best = &kStart;
  auto consider = [&](const Snapshot& s) {
    if (s.firstOpenBit() <= bit && s.firstOpenBit() >= best->firstOpenBit()) best = &s;
  };
  for (const Snapshot& s : survey.spaced) consider(s);
  for (const BlockStart& b : survey.blocks) consider(b.snapshot);
  return *best;
}

struct BitRange {
  std::uint64_t begin, end;
  bool Holds(std::uint64_t bit) const { return bit >= begin && bit < end; }
};

bool InAny(const std::vector<BitRange>& ranges, std::uint64_t bit) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const BitRange& r) { return r.Holds(bit); });
}

// The headers of the blocks the survey kept, the latest first, up to its sign of damage: a flipped
// code-length bit garbles a whole block before anything fails, so these bits are tried early.
std::vector<BitRange> HeaderRanges(const Survey& survey) {
  std::vector<BitRange> headers;
  for (auto block = survey.blocks.rbegin(); block != survey.blocks.rend(); ++block) {
    const std::uint64_t begin = block->snapshot.firstOpenBit();
    const std::uint64_t end = std::min({block->headerEnd != 0 ? block->headerEnd : survey.damageBit,
                                        survey.damageBit, begin + kLongestHeaderBits});
    if (begin < end) headers.push_back({begin, end});
  }
  return headers;
}

// Which candidates a search tries, counted in the order it takes them: from the `first`th, `count` of them.
struct CandidateRange {
  std::uint64_t first = 0;
  std::uint64_t count = UINT64_MAX;
};

// The search before byte `stopByte` (or before an earlier sign of damage). `extendsMatches`: whether
// candidates are held to the compressor's rule of matches extended as far as they go.
FlipSearchResult SearchBefore(std::span<std::uint8_t> compressed, std::uint64_t stopByte,
                              const ExpectedOutput& expected, bool extendsMatches, EntryAllowance& allowance,
                              CandidateRange range) {
  enum class Turn { Try, Skip, Stop };
  std::uint64_t order = 0;
  auto next = [&] {
    const std::uint64_t n = order++;
    if (n < range.first) return Turn::Skip;
    return n - range.first < range.count && allowance.Try() ? Turn::Try : Turn::Stop;
  };
  FlipSearchResult result;
  const Survey survey = SurveyStream(compressed, stopByte, expected, allowance);
  result.damageBit = survey.damageBit;
  result.alreadyIntact = survey.intact;
  if (survey.intact || survey.damageBit == 0) return result;

  CandidateScreen screen(compressed, ScreenRules{expected.size, extendsMatches, expected.xmlText}, survey.damageBit,
                         allowance);
  CandidateTrial trial(compressed, expected, allowance);
  // zlib proves only what the screen let through.
  auto tryBit = [&](std::uint64_t bit) {
    if (!screen.Passes(bit)) return false;
    return trial.Restores(bit, NearestBefore(survey, bit));
  };

  // True when the search ends at `bit`: its flip restores the stream, or the turns are used up.
  auto takeTurn = [&](std::uint64_t bit) {
    const Turn turn = next();
    if (turn != Turn::Try) return turn == Turn::Stop;
    if (!tryBit(bit)) return false;
    result.bit = bit;
    return true;
  };
  // The bits just before the sign first (most flips show within a few symbols), then the last block
  // headers, then every other bit back from the sign.
  const BitRange nearest{survey.damageBit - std::min(survey.damageBit, kNearestFirst), survey.damageBit};
  for (std::uint64_t bit = nearest.end; bit-- > nearest.begin;)
    if (takeTurn(bit)) return result;
  const std::vector<BitRange> headers = HeaderRanges(survey);
  for (const BitRange& header : headers)
    for (std::uint64_t bit = header.begin; bit < header.end; ++bit)
      if (!nearest.Holds(bit) && takeTurn(bit)) return result;
  for (std::uint64_t bit = nearest.begin; bit-- > 0;) {
    if (InAny(headers, bit)) continue;
    if (takeTurn(bit)) return result;
  }
  return result;
}

// One flipped bit among the candidates of `range`, holding candidates to the compressor's rules. Where the
// stream stops looking like a compressor's output bounds the search far closer than the end of the
// stream when inflate itself never fails.
FlipSearchResult FindOneFlip(std::span<std::uint8_t> compressed, const ExpectedOutput& expected,
                             EntryAllowance& allowance, CandidateRange range) {
  const std::optional<std::uint64_t> unlike = FirstNonconformingBit(compressed, compressed.size() * 8);
  const std::uint64_t stopByte = unlike ? (*unlike + 7) / 8 : compressed.size();
  return SearchBefore(compressed, stopByte, expected, true, allowance, range);
}

// The flip the CRC-32's syndrome names (syndrome_flip.h), once zlib proved it.
std::optional<std::uint64_t> ProvedFlipFromSyndrome(std::span<std::uint8_t> compressed, const ExpectedOutput& expected,
                                                    EntryAllowance& allowance) {
  const std::optional<std::uint64_t> bit = FindFlipFromSyndrome(compressed, expected, allowance);
  if (!bit || !allowance.Try()) return std::nullopt;
  CandidateTrial trial(compressed, expected, allowance);
  return trial.Restores(*bit, Snapshot{}) ? bit : std::nullopt;
}

// A flip that, once undone, sends the stream's first broken rule further on, and how far.
struct FirstFlip {
  std::uint64_t bit;
  std::uint64_t reach;  // the stream's first broken rule with it undone; the largest value: none
};

// The candidates for the flip whose damage shows first: the bits of the last block headers before the
// damaged stream's first broken rule and the bits nearest before it, kept when undoing one moves that
// rule past where it stood. Ordered by how far it moved it, furthest first: with the true flip undone
// only the other flip's damage stops the stream, while most wrong candidates break a rule of their own
// within a few symbols. Only the screen decodes them, so the many candidates cost little next to one
// search for the second flip.
std::vector<FirstFlip> FirstFlipCandidates(CandidateScreen& screen, const std::vector<BitRange>& headers,
                                           EntryAllowance& allowance) {
  std::vector<FirstFlip> kept;
  const std::uint64_t sign = screen.sign();
  auto weigh = [&](std::uint64_t bit) {
    if (!allowance.Try()) return false;
    const std::uint64_t reach = screen.Reach(bit);
    if (reach > sign + kPastSign) kept.push_back({bit, reach});
    return true;
  };
  for (const BitRange& header : headers)
    for (std::uint64_t bit = header.begin; bit < header.end; ++bit)
      if (!weigh(bit)) break;
  for (std::uint64_t bit = sign; bit-- > 0 && sign - bit <= kNearCandidates;)
    if (!InAny(headers, bit) && !weigh(bit)) break;
  std::stable_sort(kept.begin(), kept.end(), [](const FirstFlip& a, const FirstFlip& b) { return a.reach > b.reach; });
  if (kept.size() > kKeptFirstFlips) kept.resize(kKeptFirstFlips);
  return kept;
}

// The other flip, in the stream with the first undone, searched for among the candidates of `range`
// back from its own sign of damage; in the first round (`range` from the first candidate) also from the
// syndrome, the one way to find most flips that break no rule. A stream that now breaks no rule to its
// end has no sign to search back from but its end: only in the later round, since the syndrome mostly
// settles such a candidate and there are often many.
std::optional<std::uint64_t> SecondFlip(std::span<std::uint8_t> compressed, const ExpectedOutput& expected,
                                        EntryAllowance& allowance, const FirstFlip& first, CandidateRange range) {
  if (range.first == 0)
    if (const std::optional<std::uint64_t> bit = ProvedFlipFromSyndrome(compressed, expected, allowance)) return bit;
  if (first.reach == UINT64_MAX) {
    if (range.first == 0) return std::nullopt;
    range = {0, range.count};
  }
  return FindOneFlip(compressed, expected, allowance, range).bit;
}

// Two flipped bits, undone one after the other: the candidates for the flip whose damage shows first
// (see FirstFlipCandidates), best first, each with a search for the other in the stream with it undone:
// a short one for every candidate first (the other flip mostly lies just before its own sign, and the
// best-reaching candidate is not always the true one), then a longer one. Nothing when the damaged
// stream breaks no rule: then no candidate can show that it undid a flip.
FlipSearchResult FindTwoFlips(std::span<std::uint8_t> compressed, const ExpectedOutput& expected,
                              EntryAllowance& allowance) {
  FlipSearchResult result;
  CandidateScreen screen(compressed, ScreenRules{expected.size, true, expected.xmlText}, 0, allowance);
  if (!screen.ruleBroken()) return result;
  // Half the tries and half the work left at most, so that one flip far before its sign keeps its chance.
  const std::uint64_t triesEnd = allowance.tries() + (allowance.maxTries() - std::min(allowance.tries(), allowance.maxTries())) / 2;
  const std::uint64_t workEnd = allowance.work() + (allowance.maxWork() - std::min(allowance.work(), allowance.maxWork())) / 2;
  const Survey survey = SurveyStream(compressed, (screen.sign() + 7) / 8, expected, allowance);
  const std::vector<FirstFlip> firsts = FirstFlipCandidates(screen, HeaderRanges(survey), allowance);
  for (const CandidateRange range : {CandidateRange{0, kQuickSecondFlipTries},
                                     CandidateRange{kQuickSecondFlipTries, kSecondFlipTries - kQuickSecondFlipTries}}) {
    for (const FirstFlip& first : firsts) {
      if (allowance.exhausted() || allowance.tries() >= triesEnd || allowance.work() >= workEnd) return result;
      auto flip = [&] { compressed[first.bit / 8] ^= static_cast<std::uint8_t>(1u << (first.bit % 8)); };
      flip();
      const std::optional<std::uint64_t> second = SecondFlip(compressed, expected, allowance, first, range);
      flip();
      if (second && *second != first.bit) {
        result.bit = std::min(first.bit, *second);
        result.secondBit = std::max(first.bit, *second);
        return result;
      }
    }
  }
  return result;
}

}  // namespace

FlipSearchResult FindFlippedBit(std::span<std::uint8_t> compressed, const ExpectedOutput& expected,
                                EntryAllowance& allowance) {
  if (compressed.empty() || expected.size == 0 || allowance.maxTries() == 0 || !allowance.TimeLeft()) return {};
  // The likely places first, candidates held to the compressor's rules: one flip near its sign of
  // damage, then two, then one flip anywhere before the sign.
  FlipSearchResult one = FindOneFlip(compressed, expected, allowance, {0, kNearCandidates});
  if (one.bit || one.alreadyIntact || allowance.exhausted()) return one;
  // A stream that breaks no rule and inflates to its end, only its CRC-32 (or size) wrong, shows no sign
  // of damage to search back from: one pass over it weighs every flip that keeps its bits aligned at
  // once. Where a rule is broken, the search from there comes first: the pass's many candidates would
  // bring a flip it finds nearer the second proof's threshold.
  const bool ruleBroken = FirstNonconformingBit(compressed, compressed.size() * 8).has_value();
  auto fromSyndrome = [&]() -> std::optional<FlipSearchResult> {
    if (const std::optional<std::uint64_t> bit = ProvedFlipFromSyndrome(compressed, expected, allowance))
      return FlipSearchResult{bit, {}, false, one.damageBit};
    return std::nullopt;
  };
  if (!ruleBroken)
    if (const std::optional<FlipSearchResult> found = fromSyndrome()) return *found;
  if (allowance.exhausted()) return one;
  FlipSearchResult two = FindTwoFlips(compressed, expected, allowance);
  two.damageBit = one.damageBit;
  if (two.bit || allowance.exhausted()) return two;
  one = FindOneFlip(compressed, expected, allowance, {kNearCandidates, UINT64_MAX});
  if (one.bit || one.alreadyIntact || allowance.exhausted()) return one;
  if (ruleBroken)
    if (const std::optional<FlipSearchResult> found = fromSyndrome()) return *found;
  if (allowance.exhausted()) return one;
  // A writer that does not always extend its matches breaks the rule where nothing is damaged: then
  // the bits after that place get their turn, candidates no longer held to it.
  if (!ruleBroken) return one;
  return SearchBefore(compressed, compressed.size(), expected, false, allowance, {});
}
