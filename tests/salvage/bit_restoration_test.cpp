// Restoring one flipped bit: located from the CRC's syndrome in stored data, searched for in deflated
// data, and used by extraction only when the entry's CRC-32 and size prove the result.
#include "salvage/restore/bit_restoration.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "package/file_io.h"
#include "salvage/restore/crc_single_bit.h"
#include "salvage/deflate_trace.h"
#include "salvage/entry_extraction.h"
#include "salvage/restore/flipped_bit_search.h"
#include "salvage/local_header_scanner.h"
#include "salvage/flipped_stream_data.h"
#include "salvage/salvage_test_support.h"
#include "salvage/zip_builder.h"

namespace {

// An uncompressed bitmap-like picture: smooth gradients with some noise, as a BMP or EMF deflates.
Bytes PictureBytes(int side) {
  Bytes picture = BytesOf("BM");
  const Bytes noise = NoiseBytes(static_cast<std::size_t>(side * side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const auto n = static_cast<std::uint8_t>(noise[static_cast<std::size_t>(y * side + x)] & 3);
      picture.push_back(static_cast<std::uint8_t>(x * 4 + n));
      picture.push_back(static_cast<std::uint8_t>(y * 4));
      picture.push_back(static_cast<std::uint8_t>((x ^ y) & 0xF0));
    }
  return picture;
}

// ---- Stored data: the syndrome alone names the bit.

struct SyndromeCase {
  const char* name;
  std::size_t length;
  std::uint64_t bit;
  bool fromEnd;  // `bit` counts back from the last bit
};

class CrcSyndrome : public testing::TestWithParam<SyndromeCase> {};

TEST_P(CrcSyndrome, NamesTheFlippedBit) {
  const SyndromeCase& c = GetParam();
  const Bytes original = NoiseBytes(c.length, 7);
  const std::uint64_t bit = c.fromEnd ? c.length * 8 - 1 - c.bit : c.bit;
  Bytes damaged = original;
  FlipBit(damaged, bit);
  EXPECT_EQ(LocateFlippedBit(Crc32Of(damaged), Crc32Of(original), c.length), bit);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CrcSyndrome,
    testing::Values(SyndromeCase{"OneByteLowBit", 1, 0, false}, SyndromeCase{"OneByteHighBit", 1, 7, false},
                    SyndromeCase{"FirstBit", 5000, 0, false}, SyndromeCase{"LastBit", 5000, 0, true},
                    SyndromeCase{"Middle", 5000, 20'003, false}, SyndromeCase{"LargeNearStart", 1 << 20, 9, false}),
    [](const testing::TestParamInfo<SyndromeCase>& info) { return std::string(info.param.name); });

TEST(CrcSyndromeLimits, EqualCrcsDamagedCrcFieldAndTwoFlipsNameNoBit) {
  const Bytes original = NoiseBytes(1000, 3);
  const std::uint32_t crc = Crc32Of(original);
  EXPECT_EQ(LocateFlippedBit(crc, crc, original.size()), std::nullopt);
  // One bit off in the CRC field itself: the data is whole and stays as it is.
  EXPECT_EQ(LocateFlippedBit(crc, crc ^ 0x00010000u, original.size()), std::nullopt);
  // Two flips in a short message: CRC-32 tells them from any single flip.
  Bytes damaged = original;
  FlipBit(damaged, 100);
  FlipBit(damaged, 4000);
  EXPECT_EQ(LocateFlippedBit(Crc32Of(damaged), crc, original.size()), std::nullopt);
}

// ---- Deflated data: a table of flips by where they land.

enum class Content { XmlPart, Picture };

struct FlipCase {
  const char* name;
  Content content;
  DeflatePiece kind;
  bool nearEnd;         // the last piece of the kind, else one a tenth into the stream
  unsigned bitInPiece;  // which bit of the piece (counted from its first; clamped to the piece)
};

std::string CaseName(const testing::TestParamInfo<FlipCase>& info) {
  return std::string(info.param.content == Content::XmlPart ? "Xml_" : "Picture_") + info.param.name;
}

// Small enough that a flip which leaves every code valid (the damage then shows only in the CRC at the
// stream's end) is found by trying every bit within a test's time.
Bytes ContentOf(Content content) { return content == Content::XmlPart ? DrawingXml(60) : PictureBytes(32); }

// The bit of the piece the case names.
std::uint64_t ChosenBit(const Bytes& stream, const FlipCase& c) {
  std::vector<TracedPiece> pieces;
  for (const TracedPiece& p : TraceDeflate(stream))
    if (p.kind == c.kind) pieces.push_back(p);
  EXPECT_FALSE(pieces.empty());
  const TracedPiece& piece = c.nearEnd ? pieces.back() : pieces[pieces.size() / 10];
  return std::min(piece.firstBit + c.bitInPiece, piece.endBit - 1);
}

class FlippedBitSearch : public testing::TestWithParam<FlipCase> {};

TEST_P(FlippedBitSearch, RestoresTheStreamByteForByte) {
  const FlipCase& c = GetParam();
  const Bytes plain = ContentOf(c.content);
  const Bytes stream = RawDeflate(plain);
  Bytes damaged = stream;
  FlipBit(damaged, ChosenBit(stream, c));
  ASSERT_NE(Inflated(damaged), plain);

  RestoreBudget budget(nullptr, WorkOnlyLimits());
  EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
  const Bytes before = damaged;
  const FlipSearchResult found =
      FindFlippedBit(damaged, {Crc32Of(plain), plain.size(), c.content == Content::XmlPart}, allowance);
  EXPECT_EQ(damaged, before) << "the search leaves the data as it found it";
  ASSERT_TRUE(found.bit.has_value()) << "tries: " << allowance.tries() << " damage at bit " << found.damageBit;
  FlipBit(damaged, *found.bit);
  EXPECT_EQ(Inflated(damaged), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Flips, FlippedBitSearch,
    testing::ValuesIn([] {
      std::vector<FlipCase> cases;
      for (Content content : {Content::XmlPart, Content::Picture}) {
        cases.push_back({"BlockType", content, DeflatePiece::BlockHeader, false, 1});
        cases.push_back({"CodeLengths", content, DeflatePiece::BlockHeader, false, 30});
        cases.push_back({"LiteralNearStart", content, DeflatePiece::Literal, false, 0});
        cases.push_back({"LiteralNearEnd", content, DeflatePiece::Literal, true, 1});
        cases.push_back({"LengthNearStart", content, DeflatePiece::Length, false, 0});
        cases.push_back({"LengthNearEnd", content, DeflatePiece::Length, true, 2});
        cases.push_back({"DistanceNearStart", content, DeflatePiece::Distance, false, 1});
        cases.push_back({"DistanceNearEnd", content, DeflatePiece::Distance, true, 0});
        cases.push_back({"LastEndOfBlock", content, DeflatePiece::EndOfBlock, true, 0});
      }
      return cases;
    }()),
    CaseName);

// ---- Two flips a few KiB apart in one entry: a table by where each lands.

// A flip that breaks no rule (a literal turned into another of the same code length) shows only in the
// CRC-32: with the other flip undone, the stream inflates to its end at the right size.
enum class Flip { AnyBit, BreaksNoRule };

struct TwoFlipCase {
  const char* name;
  DeflatePiece first, second;
  unsigned firstBitInPiece;
  std::uint64_t apartBytes;  // the second flip's piece starts at least this far after the first flip
  Flip firstFlip = Flip::AnyBit, secondFlip = Flip::AnyBit;
};

// The first bit of a literal at or after `fromBit` whose flip alone leaves a stream that inflates to
// the same size with other bytes, none that XML text never holds.
std::uint64_t SilentLiteralBit(const Bytes& stream, const Bytes& plain, const std::vector<TracedPiece>& pieces,
                               std::uint64_t fromBit) {
  for (const TracedPiece& p : pieces) {
    if (p.kind != DeflatePiece::Literal || p.firstBit < fromBit) continue;
    for (std::uint64_t bit = p.firstBit; bit < p.endBit; ++bit) {
      Bytes flipped = stream;
      FlipBit(flipped, bit);
      const Bytes out = Inflated(flipped);
      if (out.size() == plain.size() && out != plain &&
          std::none_of(out.begin(), out.end(), [](std::uint8_t b) { return b < 0x09; }))
        return bit;
    }
  }
  ADD_FAILURE() << "no literal whose flip breaks no rule after bit " << fromBit;
  return fromBit;
}

class TwoFlippedBits : public testing::TestWithParam<TwoFlipCase> {};

TEST_P(TwoFlippedBits, RestoreTheStreamByteForByte) {
  const TwoFlipCase& c = GetParam();
  const Bytes plain = DrawingXml(700);
  const Bytes stream = RawDeflate(plain);
  const std::vector<TracedPiece> pieces = TraceDeflate(stream);
  auto pieceFrom = [&](DeflatePiece kind, std::uint64_t fromBit) {
    for (const TracedPiece& p : pieces)
      if (p.kind == kind && p.firstBit >= fromBit) return p;
    ADD_FAILURE() << "no such piece after bit " << fromBit << " of " << stream.size() * 8;
    return pieces.front();
  };
  // The first flip in the first block header, or an eighth into the stream.
  const TracedPiece one = pieceFrom(c.first, c.first == DeflatePiece::BlockHeader ? 0 : stream.size() * 8 / 8);
  const std::uint64_t firstBit = c.firstFlip == Flip::BreaksNoRule
                                     ? SilentLiteralBit(stream, plain, pieces, one.firstBit)
                                     : std::min(one.firstBit + c.firstBitInPiece, one.endBit - 1);
  const std::uint64_t secondFrom = firstBit + c.apartBytes * 8;
  const std::uint64_t secondBit = c.secondFlip == Flip::BreaksNoRule ? SilentLiteralBit(stream, plain, pieces, secondFrom)
                                                                     : pieceFrom(c.second, secondFrom).firstBit;
  Bytes damaged = stream;
  FlipBit(damaged, firstBit);
  FlipBit(damaged, secondBit);
  ASSERT_NE(Inflated(damaged), plain);

  RestoreBudget budget(nullptr, WorkOnlyLimits());
  EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
  const FlipSearchResult found = FindFlippedBit(damaged, {Crc32Of(plain), plain.size(), true}, allowance);
  ASSERT_TRUE(found.bit && found.secondBit) << "tries " << allowance.tries() << ", work " << allowance.work();
  EXPECT_EQ(*found.bit, firstBit);
  EXPECT_EQ(*found.secondBit, secondBit);
  FlipBit(damaged, *found.bit);
  FlipBit(damaged, *found.secondBit);
  EXPECT_EQ(Inflated(damaged), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Places, TwoFlippedBits,
    testing::Values(TwoFlipCase{"BothInLiterals1KiB", DeflatePiece::Literal, DeflatePiece::Literal, 0, 1024},
                    TwoFlipCase{"BothInLiterals4KiB", DeflatePiece::Literal, DeflatePiece::Literal, 0, 4096},
                    TwoFlipCase{"BlockHeaderThenLiteral1KiB", DeflatePiece::BlockHeader, DeflatePiece::Literal, 30, 1024},
                    TwoFlipCase{"BlockHeaderThenDistance4KiB", DeflatePiece::BlockHeader, DeflatePiece::Distance, 30, 4096},
                    TwoFlipCase{"DistanceThenLiteral1KiB", DeflatePiece::Distance, DeflatePiece::Literal, 1, 1024},
                    TwoFlipCase{"LiteralThenDistance4KiB", DeflatePiece::Literal, DeflatePiece::Distance, 0, 4096 + 37},
                    TwoFlipCase{"LiteralThenDistance1KiB", DeflatePiece::Literal, DeflatePiece::Distance, 0, 1024},
                    // One of the two breaks no rule: once the other is undone, only the CRC-32 tells.
                    TwoFlipCase{"SilentLiteralThenLength1KiB", DeflatePiece::Literal, DeflatePiece::Length, 0, 1024,
                                Flip::BreaksNoRule},
                    TwoFlipCase{"SilentLiteralThenLength4KiB", DeflatePiece::Literal, DeflatePiece::Length, 0, 4096,
                                Flip::BreaksNoRule},
                    TwoFlipCase{"DistanceThenSilentLiteral4KiB", DeflatePiece::Distance, DeflatePiece::Literal, 1, 4096,
                                Flip::AnyBit, Flip::BreaksNoRule},
                    TwoFlipCase{"BlockHeaderThenSilentLiteral1KiB", DeflatePiece::BlockHeader, DeflatePiece::Literal, 30,
                                1024, Flip::AnyBit, Flip::BreaksNoRule}),
    [](const testing::TestParamInfo<TwoFlipCase>& info) { return std::string(info.param.name); });

TEST(FlippedBitSearchLimits, AnIntactStreamIsNoSearch) {
  const Bytes plain = DrawingXml(20);
  Bytes stream = RawDeflate(plain);
  RestoreBudget budget(nullptr);
  EntryAllowance allowance = budget.ForEntry(stream.size(), plain.size());
  const FlipSearchResult found = FindFlippedBit(stream, {Crc32Of(plain), plain.size(), true}, allowance);
  EXPECT_TRUE(found.alreadyIntact);
  EXPECT_FALSE(found.bit.has_value());
  EXPECT_EQ(allowance.tries(), 0u);
}

// Random bytes that claim to be a deflated entry with a CRC: the search stops within its allowance.
TEST(FlippedBitSearchLimits, GarbageStaysWithinTheAllowance) {
  RestoreLimits limits;
  limits.fileTries = 3000;
  RestoreBudget budget(nullptr, limits);
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    Bytes garbage = NoiseBytes(200'000, seed);
    EntryAllowance allowance = budget.ForEntry(garbage.size(), 1'000'000);
    const FlipSearchResult found = FindFlippedBit(garbage, {0x12345678u, 1'000'000, false}, allowance);
    EXPECT_FALSE(found.bit.has_value());
    EXPECT_LE(allowance.tries(), allowance.maxTries());
    // One try may run past the allowance's work before it is counted, never more than the entry's output.
    EXPECT_LE(allowance.work(), allowance.maxWork() + 1'000'000 + garbage.size());
  }
  EXPECT_LE(budget.triesSpent(), limits.fileTries);
}

TEST(FlippedBitSearchLimits, StopEndsTheSearchAtOnce) {
  const Bytes plain = DrawingXml(200);
  Bytes damaged = RawDeflate(plain);
  FlipBit(damaged, 40);  // early: the search from the end would take long
  MainFrameSurface frame;
  frame.SetProcessing(false);
  RestoreBudget budget(&frame);
  EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
  EXPECT_FALSE(FindFlippedBit(damaged, {Crc32Of(plain), plain.size(), true}, allowance).bit.has_value());
  EXPECT_EQ(allowance.tries(), 0u);
}

// ---- Extraction: a restored entry is written whole and logged; without a CRC nothing is tried.

class RestoringExtraction : public testing::Test {
 protected:
  RestoringExtraction() {
    std::filesystem::create_directories(out());
    StartRunning(surface);
  }
  std::string out() const { return scratch / "out/drawing.odg0"; }
  std::string outFile(const std::string& name) const { return out() + "/" + name; }

  std::vector<std::wstring> Extract(const Bytes& file) {
    const std::string damaged = scratch / "drawing.odg";
    WriteFileBytes(damaged, file);
    JobParams params = surface.params();
    EXPECT_TRUE(ScanLocalHeaders(FromUtf8(damaged), params));
    ExtractionNotes notes;
    EXPECT_TRUE(ExtractAllEntries(FromUtf8(out()), FromUtf8(damaged), params, &notes));
    return notes.restored;
  }

  bool Logged(const std::wstring& text) const {
    for (const LogLine& line : surface.log)
      if (line.text == text && line.colour == kBlack) return true;
    return false;
  }

  ScratchDir scratch;
  RecordingSurface surface;
};

// The way LibreOffice writes a deflated part: sizes and CRC-32 in a data descriptor after the data.
std::uint64_t StreamedEntry(ZipBuilder& zip, std::string_view name, const Bytes& plain, const Bytes& packed,
                            bool withDescriptor = true) {
  const std::uint64_t dataOffset = zip.Header(name, {8, 0x0008, 0, 0, {}, 0}, packed);
  if (withDescriptor)
    zip.Descriptor(static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(plain.size()), Crc32Of(plain));
  return dataOffset;
}

TEST_F(RestoringExtraction, XmlPictureAndStoredEntryComeBackWhole) {
  const Bytes xml = DrawingXml(150), picture = PictureBytes(40), stored = NoiseBytes(3000, 5);
  Bytes xmlPacked = RawDeflate(xml), picturePacked = RawDeflate(picture);
  FlipBit(xmlPacked, ChosenBit(xmlPacked, {"", Content::XmlPart, DeflatePiece::Distance, false, 0}));
  FlipBit(picturePacked, ChosenBit(picturePacked, {"", Content::Picture, DeflatePiece::Literal, true, 0}));
  ZipBuilder zip;
  StreamedEntry(zip, "content.xml", xml, xmlPacked);
  StreamedEntry(zip, "Pictures/drawing.bmp", picture, picturePacked);
  const std::uint64_t storedAt = zip.Stored("Pictures/photo.jpg", stored);
  Bytes file = zip.bytes();
  FlipBit(file, (storedAt + 1234) * 8 + 5);

  EXPECT_EQ(Extract(file), (std::vector<std::wstring>{L"content.xml", L"Pictures\\drawing.bmp", L"Pictures\\photo.jpg"}));
  EXPECT_EQ(ReadFileBytes(outFile("content.xml")), xml);
  EXPECT_EQ(ReadFileBytes(outFile("Pictures/drawing.bmp")), picture);
  EXPECT_EQ(ReadFileBytes(outFile("Pictures/photo.jpg")), stored);
  const std::wstring damagedPath = FromUtf8(scratch / "drawing.odg");
  EXPECT_TRUE(Logged(damagedPath +
                     L" Pictures\\photo.jpg had one damaged bit; it was restored exactly (checked against its "
                     L"CRC-32)....\r\n"));
  EXPECT_TRUE(Logged(damagedPath +
                     L" content.xml had one damaged bit; it was restored exactly (checked against its CRC-32)....\r\n"));
}

TEST_F(RestoringExtraction, TwoFlippedBitsComeBackWholeAndAreLoggedAsTwo) {
  const Bytes xml = DrawingXml(700);
  Bytes packed = RawDeflate(xml);
  std::vector<TracedPiece> literals;
  for (const TracedPiece& p : TraceDeflate(packed))
    if (p.kind == DeflatePiece::Literal) literals.push_back(p);
  const std::uint64_t first = literals[literals.size() / 8].firstBit;
  const auto second = std::find_if(literals.begin(), literals.end(),
                                   [&](const TracedPiece& p) { return p.firstBit >= first + 1024 * 8; });
  ASSERT_NE(second, literals.end());
  FlipBit(packed, first);
  FlipBit(packed, second->firstBit);
  ZipBuilder zip;
  StreamedEntry(zip, "content.xml", xml, packed);
  EXPECT_EQ(Extract(zip.bytes()), std::vector<std::wstring>{L"content.xml"});
  EXPECT_EQ(ReadFileBytes(outFile("content.xml")), xml);
  EXPECT_TRUE(Logged(FromUtf8(scratch / "drawing.odg") +
                     L" content.xml had 2 damaged bits; they were restored exactly....\r\n"));
}

TEST_F(RestoringExtraction, WithoutItsCrcAnEntryGoesOnToTheUsualHandling) {
  const Bytes xml = DrawingXml(150);
  Bytes packed = RawDeflate(xml);
  const TracedPiece header = TraceDeflate(packed).front();
  FlipBit(packed, header.firstBit + 1);  // the block type: inflate fails at once
  ZipBuilder zip;
  StreamedEntry(zip, "content.xml", xml, packed, false);  // the descriptor is lost
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  EXPECT_TRUE(Extract(zip.bytes()).empty());
  EXPECT_NE(ReadFileBytes(outFile("content.xml")), xml);
  for (const LogLine& line : surface.log) EXPECT_EQ(line.text.find(L"damaged bit"), std::wstring::npos);
}

TEST_F(RestoringExtraction, AnIntactStoredEntryWithADamagedCrcFieldIsCopiedAsItIs) {
  const Bytes stored = NoiseBytes(2000, 9);
  ZipBuilder zip;
  zip.Header("Pictures/a.png", {0, 0, 2000, 2000, {}, Crc32Of(stored) ^ 0x80u}, stored);
  EXPECT_TRUE(Extract(zip.bytes()).empty());
  EXPECT_EQ(ReadFileBytes(outFile("Pictures/a.png")), stored);
}

// A file of entries whose data is random bytes but whose headers claim deflated data with a CRC: the
// file's whole search stays within its budget.
TEST(RestoringExtractionBudget, HostileEntriesStayWithinTheFileBudget) {
  RestoreLimits limits;
  limits.fileTries = 20'000;
  BitRestoration restoration(nullptr, limits);
  ScratchDir scratch;
  ZipBuilder zip;
  std::vector<SalvageEntry> entries;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const Bytes garbage = NoiseBytes(30'000, seed);
    const std::uint64_t at = zip.Header("content" + std::to_string(seed) + ".xml",
                                        {8, 0, 30'000, 90'000, {}, 0xDEADBEEF}, garbage);
    entries.push_back({30'000, 90'000, L"c", at, 0xDEADBEEF, true});
  }
  const std::string path = scratch / "hostile.odg";
  WriteFileBytes(path, zip.bytes());
  UniqueFd fd = OpenForReading(FromUtf8(path));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::wstring failure;
    EXPECT_FALSE(restoration.RestoreDeflated(entries[i], fd.get(), FromUtf8(scratch / "t.xml"), i % 2 == 0, failure));
  }
  EXPECT_LE(restoration.budget().triesSpent(), limits.fileTries);
  EXPECT_LE(restoration.budget().workSpent(), limits.fileWork + 90'000 + 30'000);
  EXPECT_TRUE(restoration.restored().empty());
}

// The budget is work, not time: a file whose entries need more or less of it than they are given comes
// out the same with both cores busy as alone, byte for byte.
TEST(RestoringExtractionBudget, TheSameFileComesOutTheSameWithTheOtherCoreBusy) {
  ScratchDir scratch;
  ZipBuilder zip;
  std::vector<SalvageEntry> entries;
  for (int n = 0; n < 6; ++n) {
    const Bytes xml = DrawingXml(100 + 40 * n);
    Bytes packed = RawDeflate(xml);
    // From a flip close before its sign of damage to one far before it.
    const std::vector<TracedPiece> literals = [&] {
      std::vector<TracedPiece> found;
      for (const TracedPiece& p : TraceDeflate(packed))
        if (p.kind == DeflatePiece::Literal) found.push_back(p);
      return found;
    }();
    FlipBit(packed, literals[literals.size() * (n + 1) / 8].firstBit);
    const std::string name = "content" + std::to_string(n) + ".xml";
    const std::uint64_t at = zip.Header(name, {8, 0, static_cast<std::uint32_t>(packed.size()),
                                               static_cast<std::uint32_t>(xml.size()), {}, Crc32Of(xml)}, packed);
    entries.push_back({static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(xml.size()),
                       FromUtf8(name), at, Crc32Of(xml), true});
  }
  const std::string path = scratch / "drawing.odg";
  WriteFileBytes(path, zip.bytes());

  struct Outcome {
    std::vector<Bytes> written;
    std::uint64_t tries = 0, work = 0;
    bool operator==(const Outcome&) const = default;
  };
  auto restoreAll = [&] {
    RestoreLimits limits;
    limits.fileWork = 12u << 20;  // enough for some of the entries, not for all
    BitRestoration restoration(nullptr, limits);
    UniqueFd fd = OpenForReading(FromUtf8(path));
    Outcome outcome;
    for (const SalvageEntry& entry : entries) {
      const std::string target = scratch / "restored.xml";
      std::filesystem::remove(target);
      std::wstring failure;
      restoration.RestoreDeflated(entry, fd.get(), FromUtf8(target), true, failure);
      outcome.written.push_back(std::filesystem::exists(target) ? ReadFileBytes(target) : Bytes{});
    }
    outcome.tries = restoration.budget().triesSpent();
    outcome.work = restoration.budget().workSpent();
    return outcome;
  };

  const Outcome alone = restoreAll();
  std::atomic<bool> busy = true;
  std::vector<std::thread> spinners;
  for (int t = 0; t < 2; ++t)
    spinners.emplace_back([&busy] {
      for (volatile std::uint64_t n = 0; busy.load(std::memory_order_relaxed);) n = n + 1;
    });
  const Outcome loaded = restoreAll();
  busy = false;
  for (std::thread& t : spinners) t.join();

  EXPECT_TRUE(alone == loaded) << "tries " << alone.tries << " / " << loaded.tries << ", work " << alone.work
                               << " / " << loaded.work;
  const auto restored = std::count_if(alone.written.begin(), alone.written.end(), [](const Bytes& b) { return !b.empty(); });
  EXPECT_GT(restored, 0) << "the budget lets some entries be restored";
  EXPECT_LT(restored, 6) << "and runs out before the last";
}

}  // namespace
