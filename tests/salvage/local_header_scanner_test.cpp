#include "salvage/local_header_scanner.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <functional>

#include "salvage/salvage_test_support.h"
#include "salvage/zip_builder.h"

namespace {

using Rows = std::vector<SalvageEntry>;

struct ScanCase {
  std::string title;
  // Writes the damaged file and returns the rows the scan must find.
  std::function<Rows(ZipBuilder&)> build;
  // How many entries the walk passes over with a "left out" line (it names them; see below).
  std::size_t leftOutLines = 0;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.title; }

const Bytes kHello = BytesOf("hello, salvage");

// The Zip64 block of an extra field: both sizes, uncompressed first.
Bytes Zip64Extra(std::uint64_t uncompressed, std::uint64_t compressed) {
  Bytes extra{0x01, 0x00, 16, 0};
  for (std::uint64_t v : {uncompressed, compressed})
    for (int i = 0; i < 8; ++i) extra.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return extra;
}

std::uint32_t Crc(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

Rows GarbageBefore(ZipBuilder& zip, std::size_t garbage) {
  zip.Raw(Bytes(garbage, 0xAA));
  const auto at = zip.Stored("a.txt", kHello);
  return {{14, 14, L"a.txt", at}};
}

const ScanCase kScanCases[] = {
    {"HeaderAtOffset0", [](ZipBuilder& z) { return GarbageBefore(z, 0); }},
    {"HeaderAtOffset1", [](ZipBuilder& z) { return GarbageBefore(z, 1); }},
    {"HeaderAtOffset2", [](ZipBuilder& z) { return GarbageBefore(z, 2); }},
    {"HeaderAtOffset3", [](ZipBuilder& z) { return GarbageBefore(z, 3); }},
    {"EmptyFile", [](ZipBuilder&) { return Rows{}; }},
    {"ThreeBytes", [](ZipBuilder& z) { z.Raw("PK\x03"); return Rows{}; }},
    {"DirectoryEntrySkipped",
     [](ZipBuilder& z) {
       z.Header("Pictures/", {});
       const auto at = z.Stored("Pictures/a.png", kHello);
       return Rows{{14, 14, L"Pictures\\a.png", at}};
     }},
    {"DeflatedWithDescriptor",
     [](ZipBuilder& z) {
       const Bytes packed = RawDeflate(kHello);
       const auto at = z.Header("content.xml", {8, 8, 0, 0, BytesOf("ex")}, packed);
       z.Descriptor(static_cast<std::uint32_t>(packed.size()), 14);
       const auto next = z.Stored("b", kHello);
       return Rows{{static_cast<std::uint32_t>(packed.size()), 14, L"content.xml", at}, {14, 14, L"b", next}};
     }},
    // Info-ZIP writing to a pipe: the compressed size is 0 but the uncompressed one is filled in.
    {"DeflatedWithOnlyCompressedSizeZero",
     [](ZipBuilder& z) {
       const Bytes packed = RawDeflate(kHello);
       const auto at = z.Header("c.xml", {8, 8, 0, 14, {}}, packed);
       z.Descriptor(static_cast<std::uint32_t>(packed.size()), 14);
       return Rows{{static_cast<std::uint32_t>(packed.size()), 14, L"c.xml", at}};
     }},
    {"ZeroSizeDeflatedThenNextHeader",
     [](ZipBuilder& z) {
       z.Header("lost.xml", {8, 8, 0, 0, {}});
       const auto at = z.Stored("next.txt", kHello);
       return Rows{{14, 14, L"next.txt", at}};
     }},
    // A streamed deflated entry whose descriptor the damage took: its data runs to the next header, or
    // to the end of the file, and its uncompressed size is unknown (0).
    {"DeflatedWithoutDescriptorRunsToTheNextHeader",
     [](ZipBuilder& z) {
       const auto at = z.Header("lost.xml", {8, 8, 0, 0, {}}, NoiseBytes(10));
       const auto next = z.Stored("next.txt", kHello);
       return Rows{{10, 0, L"lost.xml", at}, {14, 14, L"next.txt", next}};
     }},
    {"DeflatedWithoutDescriptorRunsToTheEndOfTheFile",
     [](ZipBuilder& z) {
       const auto at = z.Header("content.xml", {8, 8, 0, 14, {}}, RawDeflate(kHello));
       return Rows{{static_cast<std::uint32_t>(RawDeflate(kHello).size()), 14, L"content.xml", at}};
     }},
    // A streamed stored entry: only a descriptor whose sizes equal its distance from the data is taken,
    // so a descriptor-like run inside the picture is passed over.
    {"StoredStreamedPassesFalseDescriptor",
     [](ZipBuilder& z) {
       ZipBuilder fake;
       fake.Descriptor(3, 3);
       Bytes data = kHello;
       data.insert(data.end(), fake.bytes().begin(), fake.bytes().end());
       const auto at = z.Header("Pictures/p.png", {0, 8, 0, 0, {}}, data);
       z.Descriptor(static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(data.size()));
       const auto size = static_cast<std::uint32_t>(data.size());
       return Rows{{size, size, L"Pictures\\p.png", at}};
     }},
    {"StoredWithoutDescriptorFlagNotSearched",
     [](ZipBuilder& z) {
       z.Header("mimetype", {0, 0, 0, 0, {}}, kHello);
       z.Descriptor(14, 14);
       return Rows{};
     }},
    // Its descriptor lost, the streamed entry is left out with a line; a descriptor after the next header
    // is not its own.
    {"StoredStreamedSearchEndsAtNextHeader",
     [](ZipBuilder& z) {
       z.Header("mimetype", {0, 8, 0, 0, {}}, kHello);
       const auto at = z.Stored("x", kHello);
       z.Descriptor(14 + 30 + 1 + 14, 14 + 30 + 1 + 14);
       return Rows{{14, 14, L"x", at}};
     },
     1},
    {"DuplicateNamesKeptInOrder",
     [](ZipBuilder& z) {
       const auto first = z.Stored("Pictures/a.png", kHello);
       const auto second = z.Stored("Pictures/a.png", BytesOf("other"));
       return Rows{{14, 14, L"Pictures\\a.png", first}, {5, 5, L"Pictures\\a.png", second}};
     }},
    {"NameCutAtZeroByte",
     [](ZipBuilder& z) {
       const auto at = z.Stored(std::string_view("ab\0cd", 5), kHello);
       return Rows{{14, 14, L"ab", at}};
     }},
    {"NameStartingWithZeroByteNotKept",
     [](ZipBuilder& z) {
       z.Stored(std::string_view("\0cd", 3), kHello);
       return Rows{};
     }},
    // LibreOffice writes UTF-8 names with the UTF-8 flag and without it: both are read as their
    // characters. Bytes that are no UTF-8 (an old code page) stay bytes, U+DC80..U+DCFF, so the file on
    // disk carries them as they were.
    {"Utf8NameWithoutTheFlagBecomesItsCharacters",
     [](ZipBuilder& z) {
       const auto at = z.Stored("Gr\xC3\xB6\xC3\x9F" "e", kHello);
       return Rows{{14, 14, L"Gr\u00F6\u00DFe", at}};
     }},
    {"Utf8NameWithTheFlagBecomesItsCharacters",
     [](ZipBuilder& z) {
       const auto at = z.Header("Pictures/\xE5\x9B\xBE\xF0\x9F\x96\xBC.png", {0, 0x800, 14, 14, {}, Crc(kHello)}, kHello);
       return Rows{{14, 14, L"Pictures\\\u56FE\U0001F5BC.png", at}};
     }},
    {"NameThatIsNoUtf8KeepsItsBytes",
     [](ZipBuilder& z) {
       const auto at = z.Stored("Gr\xF6\xDF" "e\xC3\xA9", kHello);
       return Rows{{14, 14, L"Gr\xDCF6\xDCDF" L"e\u00E9", at}};
     }},
    {"FlaggedNameThatIsNoUtf8KeepsItsBytes",
     [](ZipBuilder& z) {
       const auto at = z.Header("caf\xE9", {0, 0x800, 14, 14, {}, Crc(kHello)}, kHello);
       return Rows{{14, 14, L"caf\xDCE9", at}};
     }},
    // Little is validated beyond the signature: a false one in damaged bytes yields whatever follows
    // (a stored entry whose two sizes agree is taken at its word).
    {"FalseSignatureInGarbage",
     [](ZipBuilder& z) {
       z.Raw("junk");
       const auto at = z.Header("zz", {0, 0, 7, 7, {}});
       z.Raw("tail-of-garbage");
       return Rows{{7, 7, L"zz", at}};
     }},
    // The walk resumes with the window that ends at the byte after the data, so a header whose first
    // three bytes are the data's last three is still found.
    {"ResumeWindowOverlapsDataEnd",
     [](ZipBuilder& z) {
       const auto first = z.Stored("a", BytesOf("xxPK\x03"));
       ZipBuilder second;
       second.Stored("b", kHello);
       z.Raw(Bytes{0x04});  // completes the signature whose "PK\3" ended the data
       z.Raw(Bytes(second.bytes().begin() + 4, second.bytes().end()));
       return Rows{{5, 5, L"a", first}, {14, 14, L"b", first + 5 - 3 + 30 + 1}};
     }},
    // Around the reader's buffers: a header across the end of the first 4 MiB read, and a jump over a
    // large stored entry to the header after it.
    {"HeaderAcrossBufferEnd",
     [](ZipBuilder& z) {
       z.Raw(Bytes((4u << 20) - 10, 0xAA));
       const auto at = z.Stored("across", kHello);
       return Rows{{14, 14, L"across", at}};
     }},
    {"HeaderAcrossReadPieceEnd",
     [](ZipBuilder& z) {
       z.Raw(Bytes(ScanReader::kDefaultBufferSize - 10, 0xAA));
       const auto at = z.Stored("across", kHello);
       return Rows{{14, 14, L"across", at}};
     }},
    {"LongestNameAcrossReadPieceEnd",
     [](ZipBuilder& z) {
       z.Raw(Bytes(ScanReader::kDefaultBufferSize - 100, 0xAA));
       z.Stored(std::string(65535, 'n'), kHello);  // too long for a row, but walked over whole
       const auto at = z.Stored("after", kHello);
       return Rows{{14, 14, L"after", at}};
     },
     1},
    {"JumpOverLargeStoredEntry",
     [](ZipBuilder& z) {
       const Bytes picture = NoiseBytes(300000, 4);
       const auto first = z.Stored("Pictures/big.png", picture);
       const auto second = z.Stored("after", kHello);
       return Rows{{300000, 300000, L"Pictures\\big.png", first}, {14, 14, L"after", second}};
     }},
    // A compressed size past the end of the file cannot be right: the data runs to the end of the file.
    // The uncompressed size still says what the entry should hold (extraction tells it is not whole).
    {"SizePastEndOfFileRunsToTheEnd",
     [](ZipBuilder& z) {
       const auto at = z.Header("big.png", {0, 0, 5000, 5000, {}}, kHello);
       return Rows{{14, 5000, L"big.png", at}};
     }},
    // A size that cannot be right is treated like a lost one: the data runs to the next local header,
    // and the walk goes on from there, so only the damaged entry can suffer.
    {"SizePastEndOfFileRunsToTheNextHeader",
     [](ZipBuilder& z) {
       const Bytes type = BytesOf("application/vnd.oasis.opendocument.graphics");
       const auto at = z.Header("mimetype", {0, 0, 0x7FFFFFF0u, 43, {}}, type);
       const auto next = z.Deflated("content.xml", kHello);
       const auto last = z.Stored("Pictures/p.png", kHello);
       return Rows{{43, 43, L"mimetype", at},
                   {static_cast<std::uint32_t>(RawDeflate(kHello).size()), 14, L"content.xml", next},
                   {14, 14, L"Pictures\\p.png", last}};
     }},
    {"SizeLandingInsideTheDataRunsToTheNextHeader",
     [](ZipBuilder& z) {
       const Bytes packed = RawDeflate(NoiseBytes(500, 9));
       const auto at = z.Header("styles.xml", {8, 0, 7, 500, {}}, packed);
       const auto next = z.Stored("after", kHello);
       return Rows{{static_cast<std::uint32_t>(packed.size()), 500, L"styles.xml", at}, {14, 14, L"after", next}};
     }},
    {"SizeEndingAtTheCentralDirectoryIsRight",
     [](ZipBuilder& z) {
       const Bytes packed = RawDeflate(kHello);
       const auto at = z.Header("last.xml", {8, 0, static_cast<std::uint32_t>(packed.size()), 14, {}}, packed);
       z.Raw("PK\x01\x02").Raw(NoiseBytes(60, 2));
       return Rows{{static_cast<std::uint32_t>(packed.size()), 14, L"last.xml", at}};
     }},
    {"Zip64ExtraFieldSizesAreRead",
     [](ZipBuilder& z) {
       const Bytes packed = RawDeflate(kHello);
       const auto at = z.Header("big.xml", {8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, Zip64Extra(14, packed.size())}, packed);
       const auto next = z.Stored("after", kHello);
       return Rows{{static_cast<std::uint32_t>(packed.size()), 14, L"big.xml", at}, {14, 14, L"after", next}};
     }},
    {"Zip64FormWithoutExtraFieldIsALostSize",
     [](ZipBuilder& z) {
       const Bytes packed = RawDeflate(kHello);
       const auto at = z.Header("big.xml", {8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, {}}, packed);
       const auto next = z.Stored("after", kHello);
       return Rows{{static_cast<std::uint32_t>(packed.size()), 0, L"big.xml", at}, {14, 14, L"after", next}};
     }},
    {"Zip64StreamedEntryHasA64BitDescriptor",
     [](ZipBuilder& z) {
       const Bytes packed = RawDeflate(kHello);
       const auto at = z.Header("s.xml", {8, 8, 0, 0, Zip64Extra(0, 0)}, packed);
       z.Descriptor64(packed.size(), 14);
       const auto next = z.Stored("after", kHello);
       return Rows{{static_cast<std::uint32_t>(packed.size()), 14, L"s.xml", at}, {14, 14, L"after", next}};
     }},
    // A stored entry whose data is whole (its CRC-32 agrees) keeps its size though the header after it is
    // damaged.
    {"StoredDataWithItsCrcKeepsItsSizeBeforeDamage",
     [](ZipBuilder& z) {
       const auto at = z.Header("p.png", {0, 0, 14, 14, {}, Crc(kHello)}, kHello);
       z.Raw("PK\x03\xFF").Raw(NoiseBytes(40, 5));
       const auto next = z.Stored("after", kHello);
       return Rows{{14, 14, L"p.png", at}, {14, 14, L"after", next}};
     }},
    {"HeaderCutByEndOfFile",
     [](ZipBuilder& z) {
       const auto at = z.Stored("a", kHello);
       ZipBuilder cut;
       cut.Stored("never-complete", kHello);
       z.Raw(Bytes(cut.bytes().begin(), cut.bytes().begin() + 35));
       return Rows{{14, 14, L"a", at}};
     }},
    {"NameOf1023CharactersKept",
     [](ZipBuilder& z) {
       const std::string name(1023, 'n');
       const auto at = z.Stored(name, kHello);
       return Rows{{14, 14, std::wstring(1023, L'n'), at}};
     }},
};

class ScanTableTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTableTest, FindsTheEntriesAndLogsOpenExtractedClosed) {
  ScratchDir scratch;
  ZipBuilder zip;
  const Rows expected = GetParam().build(zip);
  const std::string path = scratch / "damaged.odg";
  WriteFileBytes(path, zip.bytes());

  RecordingSurface surface;
  StartRunning(surface);
  JobParams params = surface.params();
  const std::wstring wpath = FromUtf8(path);
  ASSERT_TRUE(ScanLocalHeaders(wpath, params));
  EXPECT_EQ(surface.scanRows, expected);
  const std::vector<LogLine> lines = {{wpath + L" file is open....\r\n", kBlack},
                                      {wpath + L" file is extracted....\r\n", kBlack},
                                      {wpath + L" file is closed....\r\n", kBlack}};
  ASSERT_EQ(surface.log.size(), lines.size() + GetParam().leftOutLines);
  EXPECT_EQ(surface.log.front(), lines.front());
  EXPECT_EQ(std::vector<LogLine>(surface.log.end() - 2, surface.log.end()),
            std::vector<LogLine>(lines.begin() + 1, lines.end()));
  EXPECT_TRUE(surface.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanTableTest, testing::ValuesIn(kScanCases),
                         [](const auto& info) { return info.param.title; });

TEST(ScanLocalHeadersTest, FileThatCannotBeOpenedShowsTheSystemTextAndLogsNothing) {
  ScratchDir scratch;
  const struct {
    std::string path;
    int error;
  } cases[] = {{scratch / "missing.odg", ENOENT}, {scratch.path(), EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingSurface surface;
    StartRunning(surface);
    JobParams params = surface.params();
    EXPECT_FALSE(ScanLocalHeaders(FromUtf8(c.path), params));
    ASSERT_EQ(surface.messages.size(), 1u);
    EXPECT_EQ(surface.messages[0].text, SystemErrorText(c.error));
    EXPECT_EQ(surface.messages[0].style, kMbInformation);
    EXPECT_FALSE(surface.messages[0].ownedByWorkbench);
    EXPECT_TRUE(surface.log.empty());
    EXPECT_TRUE(surface.scanRows.empty());
  }
}

// A stop keeps the rows found so far, still writes the closing lines and still reports the file opened.
TEST(ScanLocalHeadersTest, StopDuringTheWalkKeepsRowsFoundSoFar) {
  ScratchDir scratch;
  ZipBuilder zip;
  const auto first = zip.Stored("first", kHello);
  zip.Raw(NoiseBytes(3 << 20));  // long enough to cross buffer refills
  zip.Stored("second", kHello);
  const std::string path = scratch / "long.odg";
  WriteFileBytes(path, zip.bytes());

  RecordingSurface surface;
  StartRunning(surface);
  surface.onCall = [&](const std::string& call) {
    if (call == "AppendScanRow") surface.frame.SetProcessing(false);
  };
  JobParams params = surface.params();
  EXPECT_TRUE(ScanLocalHeaders(FromUtf8(path), params));
  EXPECT_EQ(surface.scanRows, (Rows{{14, 14, L"first", first}}));
  ASSERT_EQ(surface.log.size(), 3u);
  EXPECT_EQ(surface.log[2].text, FromUtf8(path) + L" file is closed....\r\n");
}

// Positions are 64-bit: an entry whose data starts beyond 4 GiB is found with its true offset. The file
// is sparse, and the walk jumps over the first entry's claimed data.
TEST(ScanLocalHeadersTest, OffsetsBeyondFourGiB) {
  ScratchDir scratch;
  ZipBuilder head;
  const std::uint32_t huge = 0xFFFFFF00u;
  head.Header("huge.bin", {0, 0, huge, huge, {}});
  ZipBuilder tail;
  const auto tailData = tail.Stored("late.txt", kHello);
  const std::string path = scratch / "sparse.odg";
  WriteFileBytes(path, head.bytes());
  const std::uint64_t tailAt = head.size() + huge;
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const bool written = ::pwrite(fd, tail.bytes().data(), tail.size(), static_cast<off_t>(tailAt)) ==
                       static_cast<ssize_t>(tail.size());
  ::close(fd);
  if (!written) GTEST_SKIP() << "the temporary file system cannot hold a sparse file beyond 4 GiB";

  RecordingSurface surface;
  StartRunning(surface);
  JobParams params = surface.params();
  ASSERT_TRUE(ScanLocalHeaders(FromUtf8(path), params));
  ASSERT_EQ(surface.scanRows.size(), 2u);
  EXPECT_EQ(surface.scanRows[1], (SalvageEntry{14, 14, L"late.txt", tailAt + tailData}));
}

// A file packed with minimal entries: the table keeps what a new archive can hold once the package
// step has added mimetype, the manifest and content.xml, one black line says the rest were skipped, and
// the walk ends there.
TEST(ScanLocalHeadersTest, KeepsRoomForThePackagePartsAndSaysSoOnce) {
  ScratchDir scratch;
  ZipBuilder zip;
  const std::size_t fits = kMaxScanRows - 3;
  std::uint64_t lastKept = 0;
  for (std::size_t i = 0; i < kMaxScanRows + 100; ++i) {
    const std::uint64_t at = zip.Stored(std::string(1, static_cast<char>('a' + i % 26)), Bytes{0x2A});
    if (i == fits - 1) lastKept = at;
  }
  const std::string path = scratch / "packed.odg";
  WriteFileBytes(path, zip.bytes());

  RecordingSurface surface;
  StartRunning(surface);
  JobParams params = surface.params();
  const std::wstring wpath = FromUtf8(path);
  ASSERT_TRUE(ScanLocalHeaders(wpath, params));
  ASSERT_EQ(surface.scanRows.size(), fits);
  EXPECT_EQ(surface.scanRows.back().dataOffset, lastKept);
  const std::vector<LogLine> lines = {
      {wpath + L" file is open....\r\n", kBlack},
      {wpath + L" holds more entries than a drawing can hold; only the first 65532 were kept....\r\n", kBlack},
      {wpath + L" file is extracted....\r\n", kBlack},
      {wpath + L" file is closed....\r\n", kBlack}};
  EXPECT_EQ(surface.log, lines);
}

// Exactly as many entries as fit, the package parts among them: all kept, and nothing said.
TEST(ScanLocalHeadersTest, ExactlyTheRowLimitWithThePackagePartsIsNotReported) {
  ScratchDir scratch;
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  for (std::size_t i = 0; i < kMaxScanRows - 3; ++i) zip.Stored("x", Bytes{0x2A});
  zip.Stored("META-INF/manifest.xml", kHello);
  zip.Stored("content.xml", kHello);
  zip.Header("Pictures/", {});  // a folder entry after the last row is no row
  const std::string path = scratch / "full.odg";
  WriteFileBytes(path, zip.bytes());

  RecordingSurface surface;
  StartRunning(surface);
  JobParams params = surface.params();
  ASSERT_TRUE(ScanLocalHeaders(FromUtf8(path), params));
  EXPECT_EQ(surface.scanRows.size(), kMaxScanRows);
  EXPECT_EQ(surface.log.size(), 3u);
}

// Entries whose bytes cannot become their content, or that the scan record cannot hold (a name past
// 1023 characters), are named in a black line instead of vanishing, and the walk goes on past them.
// Encrypted, of an unknown method, named too long, or streamed stored data whose descriptor the damage
// took (nothing tells where such data ends): each is named and listed, never dropped without a word. A
// streamed folder has no data to lose.
TEST(ScanLocalHeadersTest, EntriesThatCannotBeKeptAreNamed) {
  ScratchDir scratch;
  ZipBuilder zip;
  zip.Header("Pictures/secret.png", {0, 1, 26, 14, {}}, NoiseBytes(26, 3));
  zip.Header("styles.xml", {12, 0, 20, 90, {}}, NoiseBytes(20, 4));
  zip.Stored(std::string(1024, 'n'), kHello);
  zip.Header("Thumbnails/", {0, 8, 0, 0, {}});
  zip.Header("Thumbnails/thumbnail.png", {0, 8, 0, 0, {}}, NoiseBytes(300, 5));
  const auto at = zip.Stored("after", kHello);
  const std::string path = scratch / "odd.odg";
  WriteFileBytes(path, zip.bytes());

  RecordingSurface surface;
  StartRunning(surface);
  JobParams params = surface.params();
  const std::wstring wpath = FromUtf8(path);
  std::vector<std::wstring> leftOut;
  ASSERT_TRUE(ScanLocalHeaders(wpath, params, ScanReader::kDefaultBufferSize, &leftOut));
  EXPECT_EQ(surface.scanRows, (Rows{{14, 14, L"after", at}}));
  const std::vector<LogLine> lines = {
      {wpath + L" file is open....\r\n", kBlack},
      {wpath + L" Pictures\\secret.png is encrypted; it has been left out....\r\n", kBlack},
      {wpath + L" styles.xml is packed with compression method 12, which cannot be read; it has been left out....\r\n",
       kBlack},
      {wpath + L" " + std::wstring(1024, L'n') +
           L" has a name longer than 1023 characters, which cannot be kept; it has been left out....\r\n",
       kBlack},
      {wpath + L" Thumbnails\\thumbnail.png had its size only in a data descriptor that is lost, so where its data "
               L"ends cannot be told; it has been left out....\r\n",
       kBlack},
      {wpath + L" file is extracted....\r\n", kBlack},
      {wpath + L" file is closed....\r\n", kBlack}};
  EXPECT_EQ(surface.log, lines);
  EXPECT_EQ(leftOut, (std::vector<std::wstring>{L"Pictures\\secret.png", L"styles.xml", std::wstring(1024, L'n'),
                                                 L"Thumbnails\\thumbnail.png"}));
}

}  // namespace
