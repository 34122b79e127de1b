// Flips that break no rule of the stream (it inflates to its end at the right size, only its CRC-32
// wrong), found in one pass from the CRC's syndrome: a literal turned into another of the same code
// length, a match's distance sent elsewhere, a stored byte; each restored byte for byte, its work
// counted, and nothing taken where the syndrome is not one such flip's.
#include "salvage/restore/syndrome_flip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "package/file_io.h"

#include "salvage/deflate_trace.h"
#include "salvage/restore/compressor_conformity.h"
#include "salvage/restore/bit_restoration.h"
#include "salvage/restore/flipped_bit_search.h"
#include "salvage/restore/independent_proof.h"
#include "salvage/restore/recompression_check.h"
#include "salvage/flipped_stream_data.h"
#include "salvage/salvage_test_support.h"
#include "salvage/zip_builder.h"

namespace {

enum class Source { DrawingXml, StoredNoise };

struct SilentCase {
  const char* name;
  Source source;
  DeflatePiece kind;    // where the flip lies (a stored block's bytes are its one literal piece)
  double from;          // the first piece tried, as a share of the stream
  bool lastBitsFirst;   // try the piece's last bits first (a distance's extra bits)
  bool keepsXmlWellFormed = false;  // only a flip whose damaged output still parses
};

// The first bit at or after `from` of the stream, in a piece of the kind, whose flip leaves a stream
// that inflates to its end at the plain size with other bytes and breaks no rule of the compressor.
std::optional<std::uint64_t> SilentBit(const Bytes& stream, const Bytes& plain, const SilentCase& c) {
  const std::uint64_t fromBit = static_cast<std::uint64_t>(static_cast<double>(stream.size() * 8) * c.from);
  auto silent = [&](std::uint64_t bit) {
    Bytes damaged = stream;
    FlipBit(damaged, bit);
    const Bytes out = Inflated(damaged);
    return out.size() == plain.size() && out != plain && !FirstNonconformingBit(damaged, damaged.size() * 8) &&
           (!c.keepsXmlWellFormed || RunSecondCheck(out, true) == SecondCheck::Passes);
  };
  // A stored block's bytes are no pieces of the trace: any bit of them will do.
  if (c.source == Source::StoredNoise) return silent(fromBit) ? std::optional<std::uint64_t>(fromBit) : std::nullopt;
  for (const TracedPiece& p : TraceDeflate(stream)) {
    if (p.kind != c.kind || p.firstBit < fromBit) continue;
    for (std::uint64_t k = 0; k < p.endBit - p.firstBit; ++k) {
      const std::uint64_t bit = c.lastBitsFirst ? p.endBit - 1 - k : p.firstBit + k;
      if (silent(bit)) return bit;
    }
  }
  return std::nullopt;
}

Bytes StreamOf(Source source, Bytes& plain, int shapes = 900) {
  if (source == Source::DrawingXml) {
    plain = DrawingXml(shapes);
    return RawDeflate(plain);
  }
  plain = NoiseBytes(20'000, 5);
  return RawDeflate(plain, 0);  // stored blocks
}

class SilentFlip : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentFlip, IsFoundFromTheSyndromeAndRestoresTheBytes) {
  const SilentCase& c = GetParam();
  Bytes plain;
  const Bytes stream = StreamOf(c.source, plain);
  const std::optional<std::uint64_t> bit = SilentBit(stream, plain, c);
  ASSERT_TRUE(bit.has_value()) << "no flip of that kind keeps the stream whole";
  Bytes damaged = stream;
  FlipBit(damaged, *bit);
  const ExpectedOutput expected{Crc32Of(plain), plain.size(), c.source == Source::DrawingXml};

  RestoreBudget budget(nullptr, WorkOnlyLimits());
  EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
  EXPECT_EQ(FindFlipFromSyndrome(damaged, expected, allowance), *bit);
  // Every candidate weighed is a try; the work is a few passes over the stream and the bytes of the
  // matches weighed, not a re-inflate each.
  EXPECT_GT(allowance.tries(), 0u);
  EXPECT_LE(allowance.tries(), allowance.maxTries());
  EXPECT_LT(allowance.work(), 32 * (plain.size() + damaged.size()));

  // The whole search takes the same bit, and the restored stream gives the plain bytes back.
  RestoreBudget searchBudget(nullptr, WorkOnlyLimits());
  EntryAllowance searchAllowance = searchBudget.ForEntry(damaged.size(), plain.size());
  const FlipSearchResult found = FindFlippedBit(damaged, expected, searchAllowance);
  ASSERT_TRUE(found.bit.has_value()) << "tries " << searchAllowance.tries() << ", work " << searchAllowance.work();
  FlipBit(damaged, *found.bit);
  EXPECT_EQ(Inflated(damaged), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SilentFlip,
    testing::Values(SilentCase{"LiteralNearStart", Source::DrawingXml, DeflatePiece::Literal, 0.05, false},
                    SilentCase{"LiteralMiddle", Source::DrawingXml, DeflatePiece::Literal, 0.5, false},
                    SilentCase{"LiteralNearEnd", Source::DrawingXml, DeflatePiece::Literal, 0.95, false},
                    SilentCase{"DistanceExtraBitNearStart", Source::DrawingXml, DeflatePiece::Distance, 0.1, true},
                    SilentCase{"DistanceExtraBitMiddle", Source::DrawingXml, DeflatePiece::Distance, 0.5, true},
                    SilentCase{"DistanceCodeMiddle", Source::DrawingXml, DeflatePiece::Distance, 0.6, false},
                    SilentCase{"StoredByte", Source::StoredNoise, DeflatePiece::Literal, 0.5, false}),
    [](const testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// Two flips that keep the stream whole: no one flip explains the syndrome, so nothing is taken, and
// the pass stays within the allowance.
TEST(SilentFlipLimits, TwoSilentFlipsAreNoOneFlip) {
  Bytes plain;
  const Bytes stream = StreamOf(Source::DrawingXml, plain);
  const std::optional<std::uint64_t> first = SilentBit(stream, plain, {"", Source::DrawingXml, DeflatePiece::Literal, 0.2, false});
  const std::optional<std::uint64_t> second = SilentBit(stream, plain, {"", Source::DrawingXml, DeflatePiece::Literal, 0.7, false});
  ASSERT_TRUE(first && second);
  Bytes damaged = stream;
  FlipBit(damaged, *first);
  FlipBit(damaged, *second);
  RestoreBudget budget(nullptr, WorkOnlyLimits());
  EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
  EXPECT_EQ(FindFlipFromSyndrome(damaged, {Crc32Of(plain), plain.size(), true}, allowance), std::nullopt);
  EXPECT_LE(allowance.tries(), allowance.maxTries());
}

// The pass weighs its candidates only with tries granted: an allowance too small for them gives
// nothing, and the tries it counts never pass the allowance.
TEST(SilentFlipLimits, AnAllowanceTooSmallForTheCandidatesTakesNothing) {
  Bytes plain;
  const Bytes stream = StreamOf(Source::DrawingXml, plain);
  const std::optional<std::uint64_t> bit = SilentBit(stream, plain, {"", Source::DrawingXml, DeflatePiece::Literal, 0.5, false});
  ASSERT_TRUE(bit.has_value());
  Bytes damaged = stream;
  FlipBit(damaged, *bit);
  RestoreLimits limits = WorkOnlyLimits();
  limits.entryTriesBase = 100;
  limits.entryTriesPerByte = 0;
  limits.entryTriesMax = 100;
  RestoreBudget budget(nullptr, limits);
  EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
  EXPECT_EQ(FindFlipFromSyndrome(damaged, {Crc32Of(plain), plain.size(), true}, allowance), std::nullopt);
  EXPECT_LE(allowance.tries(), 100u);
}

// A stream that does not inflate to its end, or to another size, is not this pass's: no tries.
TEST(SilentFlipLimits, AStreamThatFailsOrChangesSizeCostsNoTries) {
  Bytes plain;
  const Bytes stream = StreamOf(Source::DrawingXml, plain);
  const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
  RestoreBudget budget(nullptr, WorkOnlyLimits());
  EntryAllowance cutAllowance = budget.ForEntry(cut.size(), plain.size());
  EXPECT_EQ(FindFlipFromSyndrome(cut, {Crc32Of(plain), plain.size(), true}, cutAllowance), std::nullopt);
  EXPECT_EQ(cutAllowance.tries(), 0u);
  EntryAllowance sizeAllowance = budget.ForEntry(stream.size(), plain.size() + 1);
  EXPECT_EQ(FindFlipFromSyndrome(stream, {Crc32Of(plain), plain.size() + 1, true}, sizeAllowance), std::nullopt);
  EXPECT_EQ(sizeAllowance.tries(), 0u);
}

// ---- The second proof for a search of very many candidates: the stream as the compressor writes it.

TEST(RecompressionCheck, PassesOnlyTheStreamTheCompressorWritesForTheBytes) {
  const Bytes xml = DrawingXml(300);
  const Bytes stream = RawDeflate(xml);
  EXPECT_EQ(RunRecompressionCheck(stream, xml), SecondCheck::Passes);
  EXPECT_EQ(RunRecompressionCheck(RawDeflate(BytesOf("")), BytesOf("")), SecondCheck::Passes);
  EXPECT_EQ(RunRecompressionCheck(RawDeflate(xml, 1), xml), SecondCheck::Fails) << "another writer's settings";
  Bytes flipped = stream;
  FlipBit(flipped, stream.size() * 4);
  EXPECT_EQ(RunRecompressionCheck(flipped, xml), SecondCheck::Fails);
  EXPECT_EQ(RunRecompressionCheck(Bytes(stream.begin(), stream.end() - 1), xml), SecondCheck::Fails) << "cut short";
  Bytes longer = stream;
  longer.push_back(0);
  EXPECT_EQ(RunRecompressionCheck(longer, xml), SecondCheck::Fails) << "a byte after the stream";
  Bytes otherXml = xml;
  otherXml[xml.size() / 2] ^= 1;
  EXPECT_EQ(RunRecompressionCheck(stream, otherXml), SecondCheck::Fails);
}

// A flip that leaves the XML well-formed in a part large enough that the syndrome's pass weighs more
// candidates than the CRC-32 alone proves: restored when the stream is the one the compressor writes,
// left as found when another writer's settings made it (then nothing else proves it).
struct ProvedCase {
  const char* name;
  int level;
  bool restored;
};

class SilentFlipInALargePart : public testing::TestWithParam<ProvedCase> {};

TEST_P(SilentFlipInALargePart, IsRestoredOnlyWithTheCompressorsProof) {
  const ProvedCase& c = GetParam();
  const Bytes xml = DrawingXml(3000);
  const Bytes stream = RawDeflate(xml, c.level);
  const std::optional<std::uint64_t> bit =
      SilentBit(stream, xml, {"", Source::DrawingXml, DeflatePiece::Literal, 0.4, false, true});
  ASSERT_TRUE(bit.has_value());
  Bytes damaged = stream;
  FlipBit(damaged, *bit);

  ScratchDir scratch;
  ZipBuilder zip;
  const std::uint64_t at = zip.Header("content.xml", {8, 0, static_cast<std::uint32_t>(damaged.size()),
                                                      static_cast<std::uint32_t>(xml.size()), {}, Crc32Of(xml)},
                                      damaged);
  const std::string path = scratch / "drawing.odg", target = scratch / "content.xml";
  WriteFileBytes(path, zip.bytes());
  // What the damaged stream gave stands at the target, as extraction leaves it before a restoration.
  WriteFileBytes(target, Inflated(damaged));
  const UniqueFd fd = OpenForReading(FromUtf8(path));
  BitRestoration restoration(nullptr, WorkOnlyLimits());
  std::wstring failure;
  const SalvageEntry entry{static_cast<std::uint32_t>(damaged.size()), static_cast<std::uint32_t>(xml.size()),
                           L"content.xml", at, Crc32Of(xml), true};
  EXPECT_EQ(restoration.RestoreDeflated(entry, fd.get(), FromUtf8(target), true, failure), c.restored);
  EXPECT_GT(restoration.budget().triesSpent(), kTriesProvedByCrcAlone) << "the CRC-32 alone proves it";
  EXPECT_EQ(ReadFileBytes(target), c.restored ? xml : Inflated(damaged));
}

INSTANTIATE_TEST_SUITE_P(Writers, SilentFlipInALargePart,
                         testing::Values(ProvedCase{"DefaultSettings", 6, true}, ProvedCase{"OtherLevel", 1, false}),
                         [](const testing::TestParamInfo<ProvedCase>& info) { return std::string(info.param.name); });

}  // namespace
