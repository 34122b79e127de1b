// The second proof of a restoration: a PNG's own checks and an XML part's well-formedness, and a stored
// entry beyond the syndrome's proof length restored only when that proof holds.
#include "salvage/restore/independent_proof.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "salvage/deflate_trace.h"
#include "salvage/entry_extraction.h"
#include "salvage/local_header_scanner.h"
#include "salvage/restore/flipped_bit_search.h"
#include "salvage/flipped_stream_data.h"
#include "salvage/salvage_test_support.h"
#include "salvage/zip_builder.h"

namespace {

void BigEndian32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  BigEndian32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  BigEndian32(png, static_cast<std::uint32_t>(crc32(0, png.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

// A grey picture of noise, `size` bytes in all: its pixel rows stored uncompressed in the zlib stream,
// and a private ancillary chunk to make up the size.
Bytes PngOfSize(std::size_t size) {
  const std::uint32_t width = 256, height = static_cast<std::uint32_t>(size / 2 / (width + 1));
  Bytes header;
  BigEndian32(header, width);
  BigEndian32(header, height);
  header.insert(header.end(), {8, 0, 0, 0, 0});  // depth 8, grey, deflate, adaptive filters, no interlace
  // Rows of noise: one block of it repeated, which the uncompressed stream does not notice.
  const Bytes noise = NoiseBytes(1 << 16, 11);
  Bytes rows;
  rows.reserve(height * (width + 1));
  while (rows.size() < height * (width + 1))
    rows.insert(rows.end(), noise.begin(), noise.begin() + std::min(noise.size(), height * (width + 1) - rows.size()));
  for (std::size_t row = 0; row < height; ++row) rows[row * (width + 1)] = 0;  // filter: none
  Bytes image(compressBound(static_cast<uLong>(rows.size())));
  uLongf packed = static_cast<uLongf>(image.size());
  compress2(image.data(), &packed, rows.data(), static_cast<uLong>(rows.size()), 0);
  image.resize(packed);

  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", image);
  const std::size_t padding = size - png.size() - 12 - 12;
  Chunk(png, "prVt", Bytes(padding, 0x5A));
  Chunk(png, "IEND", {});
  EXPECT_EQ(png.size(), size);
  return png;
}

// ---- The checks themselves.

TEST(SecondCheck, PictureXmlAndOtherBytes) {
  Bytes png = PngOfSize(20000);
  EXPECT_EQ(RunSecondCheck(png, false), SecondCheck::Passes);
  FlipBit(png, 100 * 8 + 3);  // inside the image data: its chunk CRC and the zlib stream both fail
  EXPECT_EQ(RunSecondCheck(png, false), SecondCheck::Fails);
  EXPECT_EQ(RunSecondCheck(Bytes(png.begin(), png.begin() + 5000), false), SecondCheck::Fails) << "cut short";

  const Bytes xml = BytesOf("<?xml version=\"1.0\"?><a><b x=\"1\">text</b></a>");
  EXPECT_EQ(RunSecondCheck(xml, true), SecondCheck::Passes);
  EXPECT_EQ(RunSecondCheck(BytesOf("<?xml version=\"1.0\"?><a><b x=\"1\">text</c></a>"), true), SecondCheck::Fails);
  EXPECT_EQ(RunSecondCheck(xml, false), SecondCheck::None) << "only an XML part is judged as XML";
  EXPECT_EQ(RunSecondCheck(NoiseBytes(5000, 3), false), SecondCheck::None);

  EXPECT_TRUE(IndependentlyProved(SecondCheck::Fails, SecondCheck::Passes));
  EXPECT_FALSE(IndependentlyProved(SecondCheck::Passes, SecondCheck::Passes)) << "the damage was not where it checks";
  EXPECT_FALSE(IndependentlyProved(SecondCheck::None, SecondCheck::None));
}

// ---- Stored entries whose CRC-32 mismatch fits one bit although more were flipped.

struct FlipsCase {
  const char* title;
  std::size_t size;
  std::vector<std::uint64_t> bits;  // the damage
  bool restored;                    // whether the entry may come back as it was
};

void PrintTo(const FlipsCase& c, std::ostream* out) { *out << c.title; }

// The damaged bits were searched for once: each set's CRC-32 difference is that of one other bit (named
// beside it), so the syndrome alone would flip that bit and call a three-bit error restored.
const FlipsCase kFlipsCases[] = {
    {"TwoFlipsAt1MiB", 1u << 20, {1944998, 7851401}, false},             // fits bit 4821966
    {"ThreeFlipsAt1MiB", 1u << 20, {1917455, 1041713, 6838090}, false},  // fits bit 2637064
    {"TwoFlipsAt16MiB", 16u << 20, {30297547, 95550731}, false},         // fits bit 104016553
    {"ThreeFlipsAt16MiB", 16u << 20, {120297709, 15584273, 131021225}, false},  // fits bit 25366066
    {"OneFlipAt1MiB", 1u << 20, {4000000}, true},
};

// Extraction of a damaged file written in the test into a per-file folder of its own.
class ExtractionOfOneFile : public testing::Test {
 protected:
  ExtractionOfOneFile() {
    std::filesystem::create_directories(out());
    StartRunning(surface);
  }
  std::string out() const { return scratch / "out/drawing.odg0"; }

  // Scans and extracts `zip`; what extraction noted.
  ExtractionNotes Extract(const Bytes& zip) {
    const std::string path = scratch / "drawing.odg";
    WriteFileBytes(path, zip);
    JobParams params = surface.params();
    ExtractionNotes notes;
    EXPECT_TRUE(ScanLocalHeaders(FromUtf8(path), params));
    EXPECT_TRUE(ExtractAllEntries(FromUtf8(out()), FromUtf8(path), params, &notes));
    return notes;
  }

  ScratchDir scratch;
  RecordingSurface surface;
};

class StoredBeyondTheSyndromesProof : public ExtractionOfOneFile, public testing::WithParamInterface<FlipsCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, StoredBeyondTheSyndromesProof, testing::ValuesIn(kFlipsCases),
                         [](const testing::TestParamInfo<FlipsCase>& info) { return std::string(info.param.title); });

TEST_P(StoredBeyondTheSyndromesProof, IsRestoredOnlyWithTheSecondProof) {
  const FlipsCase& c = GetParam();
  const Bytes picture = PngOfSize(c.size);
  Bytes damaged = picture;
  for (const std::uint64_t bit : c.bits) FlipBit(damaged, bit);
  ZipBuilder zip;
  zip.Header("Pictures/a.png", {0, 0, static_cast<std::uint32_t>(c.size), static_cast<std::uint32_t>(c.size), {},
                                Crc32Of(picture)},
             damaged);
  const ExtractionNotes notes = Extract(zip.bytes());

  const Bytes written = ReadFileBytes(out() + "/Pictures/a.png");
  bool claimed = false;
  for (const LogLine& line : surface.log) claimed = claimed || line.text.find(L"restored exactly") != std::wstring::npos;
  EXPECT_EQ(claimed, c.restored);
  if (c.restored) {
    EXPECT_EQ(notes.restored, std::vector<std::wstring>{L"Pictures\\a.png"});
    EXPECT_TRUE(notes.damaged.empty());
    EXPECT_TRUE(written == picture);
  } else {
    EXPECT_TRUE(notes.restored.empty());
    ASSERT_EQ(notes.damaged.size(), 1u);
    EXPECT_EQ(notes.damaged[0].name, L"Pictures\\a.png");
    EXPECT_TRUE(written == damaged) << "kept as found";
  }
}

// ---- A deflated entry whose flipped bit the search meets only after very many tries.

struct ManyTriesCase {
  const char* title;
  bool picture;              // a PNG, whose own checks can prove it; else noise, which carries none
  std::uint64_t bitsBefore;  // how far the flipped bit lies before the end of the stream
  bool restored;
};

void PrintTo(const ManyTriesCase& c, std::ostream* out) { *out << c.title; }

// The far flips lie beyond the candidates tried nearest the end, the near one among them.
const ManyTriesCase kManyTriesCases[] = {
    {"PictureAfterManyTriesIsProvedByItsOwnChecks", true, 80'000, true},
    {"NoiseAfterManyTriesIsKeptAsFound", false, 80'000, false},
    {"NoiseAfterFewTriesIsProvedByItsCrc", false, 2'000, true},
};

class DeflatedAfterManyTries : public ExtractionOfOneFile, public testing::WithParamInterface<ManyTriesCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, DeflatedAfterManyTries, testing::ValuesIn(kManyTriesCases),
                         [](const testing::TestParamInfo<ManyTriesCase>& info) { return std::string(info.param.title); });

// Deflated without compression, the bytes lie in the stream as they are: a flipped bit among them
// shows nowhere before the stream's end. The search tries the bits nearest that end first; a flip
// further back is found by weighing every flip of the stream against the CRC-32 at once, each a try,
// eight for every byte: 160,000 of them here, beyond the tries the CRC-32 alone proves.
TEST_P(DeflatedAfterManyTries, IsRestoredOnlyWithTheSecondProofBeyondTheTriesTheCrcProves) {
  const ManyTriesCase& c = GetParam();
  constexpr std::size_t kSize = 20'000;
  const Bytes plain = c.picture ? PngOfSize(kSize) : NoiseBytes(kSize, 12);
  const Bytes packed = RawDeflate(plain, 0);
  Bytes damaged = packed;
  FlipBit(damaged, packed.size() * 8 - c.bitsBefore);
  const Bytes found = Inflated(damaged);
  ASSERT_EQ(found.size(), plain.size()) << "the flip lies in the data, not in a block header";

  // The search itself, as extraction runs it: how many tries it takes to meet the bit.
  RestoreBudget budget(nullptr);
  EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
  Bytes searched = damaged;
  ASSERT_TRUE(FindFlippedBit(searched, {Crc32Of(plain), plain.size(), false}, allowance).bit.has_value())
      << "tries " << allowance.tries() << ", work " << allowance.work();
  EXPECT_EQ(allowance.tries() > kTriesProvedByCrcAlone, c.bitsBefore > kTriesProvedByCrcAlone) << allowance.tries();

  const std::string name = c.picture ? "Pictures/a.png" : "Objects/a.bin";
  ZipBuilder zip;
  zip.Header(name, {8, 0, static_cast<std::uint32_t>(damaged.size()), static_cast<std::uint32_t>(plain.size()), {},
                    Crc32Of(plain)},
             damaged);
  const ExtractionNotes notes = Extract(zip.bytes());

  const std::wstring shown = c.picture ? L"Pictures\\a.png" : L"Objects\\a.bin";
  const Bytes written = ReadFileBytes(out() + "/" + name);
  if (c.restored) {
    EXPECT_EQ(notes.restored, std::vector<std::wstring>{shown});
    EXPECT_TRUE(notes.damaged.empty());
    EXPECT_TRUE(written == plain);
  } else {
    EXPECT_TRUE(notes.restored.empty());
    ASSERT_EQ(notes.damaged.size(), 1u);
    EXPECT_EQ(notes.damaged[0].name, shown);
    EXPECT_TRUE(written == found) << "kept as found";
  }
}

}  // namespace
