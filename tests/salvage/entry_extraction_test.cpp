#include "salvage/entry_extraction.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <filesystem>

#include "salvage/local_header_scanner.h"
#include "salvage/salvage_test_support.h"
#include "salvage/working_folder.h"
#include "salvage/zip_builder.h"

namespace {

const Bytes kText = BytesOf(
    "<draw:page draw:name=\"page1\"/> <draw:page draw:name=\"page1\"/> <draw:page draw:name=\"page1\"/> ....");

std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
    files.push_back(std::filesystem::relative(item.path(), folder).string() + (item.is_directory() ? "/" : ""));
  std::sort(files.begin(), files.end());
  return files;
}

// Scans a damaged file built in the test and extracts it into scratch/out/drawing.odg0.
class ExtractionTest : public testing::Test {
 protected:
  ExtractionTest() {
    std::filesystem::create_directories(out());
    StartRunning(surface);
  }

  std::string out() const { return scratch / "out/drawing.odg0"; }
  std::string outFile(const std::string& name) const { return out() + "/" + name; }

  bool Extract(const ZipBuilder& zip) {
    const std::string damaged = scratch / "drawing.odg";
    WriteFileBytes(damaged, zip.bytes());
    JobParams params = surface.params();
    EXPECT_TRUE(ScanLocalHeaders(FromUtf8(damaged), params));
    return ExtractAllEntries(FromUtf8(out()), FromUtf8(damaged), params);
  }

  ScratchDir scratch;
  RecordingSurface surface;
};

TEST_F(ExtractionTest, StoredAndDeflatedEntriesLandAtTheirPaths) {
  ZipBuilder zip;
  const Bytes noise = NoiseBytes(100);
  zip.Stored("Pictures/deep/er/logo.png", noise);
  zip.Deflated("content.xml", kText);
  zip.Stored("C:/drive.txt", BytesOf("drive"));
  zip.Stored("a:b.txt", BytesOf("colon"));
  ASSERT_LT(RawDeflate(kText).size(), kText.size());
  ASSERT_TRUE(Extract(zip));

  EXPECT_EQ(ReadFileBytes(outFile("Pictures/deep/er/logo.png")), noise);
  EXPECT_EQ(ReadFileBytes(outFile("C/drive.txt")), BytesOf("drive"));
  EXPECT_EQ(ReadFileBytes(outFile("ab.txt")), BytesOf("colon"));
  // Extraction writes content.xml as salvaged; the keep rule comes after the XML rescue, in the repair's
  // package step (see repair_job_test).
  EXPECT_EQ(ReadFileBytes(outFile("content.xml")), kText);
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"C/", "C/drive.txt", "Pictures/", "Pictures/deep/",
                                                          "Pictures/deep/er/", "Pictures/deep/er/logo.png", "ab.txt",
                                                          "content.xml"}));
}

TEST_F(ExtractionTest, DeflatedEntryIsInflated) {
  Bytes big;
  while (big.size() < 3000) big.insert(big.end(), kText.begin(), kText.end());
  ZipBuilder zip;
  zip.Deflated("styles.xml", kText);
  zip.Deflated("content.xml", big);
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(ReadFileBytes(outFile("styles.xml")), kText);
  EXPECT_EQ(ReadFileBytes(outFile("content.xml")), big);
}

TEST_F(ExtractionTest, LaterDuplicateReplacesEarlierUnlessItFails) {
  ZipBuilder zip;
  zip.Stored("Pictures/a.png", BytesOf("first"));
  zip.Stored("Pictures/a.png", BytesOf("second"));
  zip.Deflated("b.xml", kText);
  Bytes damaged = RawDeflate(kText);
  damaged[damaged.size() / 2] ^= 0xFF;
  damaged.resize(damaged.size() - 4);
  zip.Header("b.xml", {8, 0, static_cast<std::uint32_t>(damaged.size()), static_cast<std::uint32_t>(kText.size()), {}},
             damaged);
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(ReadFileBytes(outFile("Pictures/a.png")), BytesOf("second"));
  EXPECT_EQ(ReadFileBytes(outFile("b.xml")), kText);
}

TEST_F(ExtractionTest, EmptyScanWritesNothingAtAll) {
  ZipBuilder zip;
  zip.Raw(NoiseBytes(1000, 7));
  zip.Header("dir/", {});
  EXPECT_FALSE(Extract(zip));
  EXPECT_TRUE(FilesBelow(out()).empty());
  EXPECT_TRUE(surface.progress.empty());
}

// Nothing a damaged file names is written outside its per-file folder; a name that stays inside after
// ".." is resolved is written where it resolves to.
TEST_F(ExtractionTest, NamesClimbingOutWriteNothing) {
  ZipBuilder zip;
  for (const char* name : {"../evil.txt", "a/../../evil.txt", "..\\evil.txt", "/../evil.txt", "./.."})
    zip.Stored(name, BytesOf("evil"));
  zip.Stored("a/../inside.txt", BytesOf("inside"));
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(FilesBelow(scratch / "out"),
            (std::vector<std::string>{"drawing.odg0/", "drawing.odg0/inside.txt"}));
  EXPECT_FALSE(FileExists(scratch / "evil.txt"));
  EXPECT_TRUE(surface.messages.empty());
}

TEST_F(ExtractionTest, EntriesWhoseDataIsMissingWriteNothing) {
  ZipBuilder zip;
  zip.Stored("whole.txt", BytesOf("whole"));
  zip.Header("cut.png", {0, 0, 5000, 5000, {}}, NoiseBytes(100));  // never padded
  zip.Header("cut.xml", {8, 0, 5000, 9000, {}}, RawDeflate(kText));
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"cut.xml", "whole.txt"}));
  // An XML entry keeps what its stream gave before the data ran out; the XML rescue mends it later.
  EXPECT_EQ(ReadFileBytes(outFile("cut.xml")), kText);
}

Bytes XmlText(std::size_t size) {
  std::string text = "<r>";
  for (int i = 0; text.size() < size; ++i) text += "<p n=\"" + std::to_string(i) + "\">line " + std::to_string(i * 7) + "</p>";
  return BytesOf(text + "</r>");
}

// A raw deflate stream of `data` that is not finished: more blocks could follow.
Bytes FlushedDeflate(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_SYNC_FLUSH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// How far the bytes of `kept` agree with the start of `whole`.
std::size_t CommonPrefix(const Bytes& kept, const Bytes& whole) {
  return static_cast<std::size_t>(std::mismatch(kept.begin(), kept.end(), whole.begin(), whole.end()).first - kept.begin());
}

// Inflating starts with a small piece and doubles it while the stream fills it whole: an entry of a few
// hundred KiB crosses several piece sizes and must come out byte for byte.
TEST_F(ExtractionTest, DeflatedEntryOfManyPiecesComesOutWhole) {
  const Bytes whole = XmlText(300000);
  ZipBuilder zip;
  zip.Deflated("content.xml", whole);
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(ReadFileBytes(outFile("content.xml")), whole);
}

TEST_F(ExtractionTest, XmlEntryWhoseStreamFailsPartWayKeepsThePrefix) {
  const Bytes whole = XmlText(300000);
  // The first half as a flushed stream, then a block of the reserved type: inflate fails right there.
  Bytes packed = FlushedDeflate(Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  packed.push_back(0x07);
  packed.resize(packed.size() + 100, 0x5A);
  ZipBuilder zip;
  const auto size = static_cast<std::uint32_t>(packed.size());
  zip.Header("content.xml", {8, 0, size, static_cast<std::uint32_t>(whole.size()), {}}, packed);
  zip.Header("flipped.bin", {8, 0, size, static_cast<std::uint32_t>(whole.size()), {}}, packed);
  ASSERT_TRUE(Extract(zip));
  const Bytes kept = ReadFileBytes(outFile("content.xml"));
  EXPECT_EQ(kept, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  EXPECT_FALSE(FileExists(outFile("flipped.bin")));
}

// A streaming writer's entry (sizes in a descriptor after the data) cut by the end of the file: its
// descriptor is gone, so its data runs to the end of the file and its size is unknown.
TEST_F(ExtractionTest, XmlEntryCutByTheEndOfTheFileKeepsThePrefix) {
  const Bytes whole = XmlText(300000);
  const Bytes packed = RawDeflate(whole);
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Header("Pictures/a.png", {8, 8, 0, 0, {}}, Bytes(packed.begin(), packed.begin() + 100));
  zip.Header("content.xml", {8, 8, 0, 0, {}}, Bytes(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)));
  ASSERT_TRUE(Extract(zip));
  const Bytes kept = ReadFileBytes(outFile("content.xml"));
  EXPECT_GT(kept.size(), whole.size() / 4);
  EXPECT_EQ(CommonPrefix(kept, whole), kept.size());
  EXPECT_FALSE(FileExists(outFile("Pictures/a.png"))) << "only XML is worth a prefix";
}

// A component the file system refuses skips its entry, after the system's words; the job goes on.
TEST_F(ExtractionTest, ComponentTooLongSkipsOnlyThatEntry) {
  ZipBuilder zip;
  zip.Stored(std::string(300, 'd') + "/x.txt", BytesOf("x"));
  zip.Stored(std::string(300, 'f'), BytesOf("f"));
  zip.Stored("after.txt", BytesOf("after"));
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"after.txt"}));
  ASSERT_EQ(surface.messages.size(), 1u);
  EXPECT_EQ(surface.messages[0].text, SystemErrorText(ENAMETOOLONG));
  EXPECT_EQ(surface.messages[0].style, kMbInformation);
}

TEST_F(ExtractionTest, NoOpcFileIsLeftBehind) {
  ZipBuilder zip;
  zip.Deflated("a.xml", kText);
  zip.Header("bad.xml", {8, 0, 10, 100, {}}, NoiseBytes(10));
  ASSERT_TRUE(Extract(zip));
  std::wstring temp, error;
  ASSERT_TRUE(PrivateTempFolder(temp, error));
  for (const auto& name : FilesBelow(ToUtf8(temp))) EXPECT_NE(name.rfind("OPC", 0), 0u) << name;
  for (const auto& name : FilesBelow(out())) EXPECT_EQ(name.find(".odrevo-part"), std::string::npos) << name;
}

TEST_F(ExtractionTest, FileProgressRunsOverTheRows) {
  ZipBuilder zip;
  zip.Stored("a", BytesOf("a"));
  zip.Stored("b", BytesOf("b"));
  zip.Stored("c", BytesOf("c"));
  ASSERT_TRUE(Extract(zip));
  const auto File = ProgressBar::File;
  EXPECT_EQ(surface.progress, (std::vector<ProgressCall>{{File, true, 0, 3}, {File, false, 0, 0}, {File, false, 0, 0},
                                                         {File, false, 1, 0}, {File, false, 2, 0}, {File, false, 3, 0}}));
}

// A stop asked for while one big entry is being written ends that entry at its next buffer: nothing is
// written for it, and far fewer buffers are asked about than the entry would take.
struct BigEntryCase {
  const char* title;
  bool deflated;
};

class StopInsideABigEntryTest : public testing::TestWithParam<BigEntryCase> {};

TEST_P(StopInsideABigEntryTest, EndsTheEntryAtItsNextBuffer) {
  constexpr std::size_t kSize = 12u << 20;  // 12 buffers of a megabyte
  ScratchDir scratch;
  ZipBuilder zip;
  const std::uint64_t dataOffset =
      GetParam().deflated ? zip.Deflated("big.bin", Bytes(kSize, 0)) : zip.Stored("big.bin", NoiseBytes(kSize));
  const std::string damaged = scratch / "big.odg";
  WriteFileBytes(damaged, zip.bytes());
  const auto packed = static_cast<std::uint32_t>(zip.size() - dataOffset);
  const SalvageEntry entry{packed, static_cast<std::uint32_t>(kSize), L"big.bin", dataOffset};

  int asked = 0;
  const auto keepGoing = [&asked] { return ++asked < 4; };
  const std::string target = scratch / "big.bin";
  EXPECT_EQ(ExtractEntry(entry, FromUtf8(damaged), FromUtf8(target), keepGoing), L"");
  EXPECT_EQ(asked, 4) << "asked again after it said no";
  EXPECT_FALSE(std::filesystem::exists(target));
  for (const auto& name : FilesBelow(scratch / "")) EXPECT_EQ(name.find(".odrevo-part"), std::string::npos) << name;

  // Without a stop the same entry is written whole.
  EXPECT_EQ(ExtractEntry(entry, FromUtf8(damaged), FromUtf8(target), [] { return true; }), L"");
  EXPECT_EQ(std::filesystem::file_size(target), kSize);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StopInsideABigEntryTest,
                         testing::Values(BigEntryCase{"Deflated", true}, BigEntryCase{"Stored", false}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace

namespace {

std::uint32_t Crc(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

bool HasLine(const RecordingSurface& surface, const std::wstring& text) {
  for (const LogLine& line : surface.log)
    if (line.text.find(text) != std::wstring::npos) return line.colour == kBlack;
  return false;
}

// A name ending in '/' is a folder even when its header claims data: the data is skipped, the folder is
// made, and the entries inside it land there.
TEST_F(ExtractionTest, FolderEntryWithDataIsMadeAsAFolder) {
  ZipBuilder zip;
  zip.Stored("Pictures/", BytesOf("not a file"));
  zip.Stored("Pictures/a.png", BytesOf("picture"));
  zip.Stored("Empty/", BytesOf("xyz"));
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"Empty/", "Pictures/", "Pictures/a.png"}));
  EXPECT_EQ(ReadFileBytes(outFile("Pictures/a.png")), BytesOf("picture"));
}

// A deflated entry of no bytes (its stream is two bytes long) is written as an empty file.
TEST_F(ExtractionTest, EmptyDeflatedEntryIsWrittenEmpty) {
  ZipBuilder zip;
  zip.Deflated("Configurations2/accelerator/current.xml", {});
  zip.Deflated("empty.bin", {});
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"Configurations2/", "Configurations2/accelerator/",
                                                         "Configurations2/accelerator/current.xml", "empty.bin"}));
  EXPECT_TRUE(ReadFileBytes(outFile("empty.bin")).empty());
  EXPECT_TRUE(ReadFileBytes(outFile("Configurations2/accelerator/current.xml")).empty());
}

// Sizes in the Zip64 form with no Zip64 field to read them from are lost: the stream is kept when it
// ends whole, whatever kind of entry it is; a broken one is kept only for an XML part.
TEST_F(ExtractionTest, Zip64FormWithoutItsFieldKeepsAWholeStream) {
  ZipBuilder zip;
  zip.Header("claims4GiB.bin", {8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, {}}, RawDeflate(kText));
  Bytes broken = RawDeflate(NoiseBytes(3000, 6));
  broken.resize(broken.size() / 2);
  zip.Header("broken.bin", {8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, {}}, broken);
  zip.Stored("after.txt", BytesOf("after"));
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"after.txt", "claims4GiB.bin"}));
  EXPECT_EQ(ReadFileBytes(outFile("claims4GiB.bin")), kText);
}

// Data found for an entry whose size could not be right is checked against its CRC-32: whole data is
// written silently; a picture that is not whole is left out (the stand-in takes its place later) and
// an XML part kept for the rescue, each with a black line.
TEST_F(ExtractionTest, FoundDataIsCheckedAgainstItsCrc) {
  const Bytes picture = NoiseBytes(300, 8);
  Bytes bent = picture;  // more than one bit: bit restoration must not put it right
  bent[100] ^= 0x10;
  bent[200] ^= 0x21;
  ZipBuilder zip;
  zip.Header("Pictures/whole.png", {0, 0, 0x7FFFFFF0u, 300, {}, Crc(picture)}, picture);
  zip.Header("Pictures/bent.png", {0, 0, 0x7FFFFFF0u, 300, {}, Crc(picture)}, bent);
  const Bytes packed = RawDeflate(kText);
  zip.Header("bent.xml", {8, 0, 0x7FFFFFF0u, static_cast<std::uint32_t>(kText.size()), {}, Crc(kText) ^ 1}, packed);
  zip.Stored("after.txt", BytesOf("after"));
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"Pictures/", "Pictures/whole.png", "after.txt", "bent.xml"}));
  EXPECT_EQ(ReadFileBytes(outFile("Pictures/whole.png")), picture);
  EXPECT_FALSE(HasLine(surface, L"Pictures\\whole.png"));
  EXPECT_TRUE(HasLine(surface, L" Pictures\\bent.png had a size that cannot be right, and the data found for it is "
                               L"not whole; it has been left out....\r\n"));
  EXPECT_TRUE(HasLine(surface, L" bent.xml had a size that cannot be right, and the data found for it is not whole; "
                               L"what was found has been kept....\r\n"));
}

}  // namespace
