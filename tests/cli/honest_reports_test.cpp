// odrevo-cli end to end on what it claims: an entry whose data disagrees with its own CRC-32 is said to
// be damaged, in the log and in --json, however it was stored; what the report says matches the disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "salvage/zip_builder.h"
#include "support/test_support.h"
#include "support/zip_parse.h"

namespace {

const std::string kCli = ODREVO_CLI_PATH;

Bytes Flipped(Bytes data, std::initializer_list<std::uint64_t> bits) {
  for (const std::uint64_t bit : bits) data[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
  return data;
}

// A stored picture with two flipped bits (which no single bit explains at this length) and deflated
// entries whose data inflates whole to another CRC-32: each is kept as found and said to be damaged;
// the intact entry is not.
TEST(CliHonestReports, DataThatContradictsItsCrcIsSaid) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "out");
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  const Bytes picture = NoiseBytes(3000, 7);
  zip.Header("Pictures/a.png", {0, 0, 3000, 3000, {}, Crc32Of(picture)}, Flipped(picture, {100, 9000}));
  zip.Stored("Pictures/intact.png", NoiseBytes(500, 8));
  for (int i = 0; i < 40; ++i) {
    const Bytes plain = NoiseBytes(200, 100 + i), packed = RawDeflate(plain);
    zip.Header("Objects/o" + std::to_string(i) + ".bin",
               {8, 0, static_cast<std::uint32_t>(packed.size()), 200, {}, Crc32Of(plain) ^ 0x00FF00FFu}, packed);
  }
  const std::string input = scratch / "d.odg";
  WriteFileBytes(input, zip.bytes());

  std::string log, json;
  EXPECT_EQ(RunProgram({kCli, input}, &log), 0) << log;
  EXPECT_TRUE(Has(log, input + " Pictures\\a.png does not match its checksum; it has been kept as found, and parts "
                               "of it may be wrong....")) << log;
  EXPECT_TRUE(Has(log, input + " Objects\\o39.bin does not match its checksum;")) << log;
  EXPECT_FALSE(Has(log, "intact.png does not match")) << log;

  EXPECT_EQ(RunProgram({kCli, "--json", "-d", scratch / "out", input}, &json), 0) << json;
  std::string listed = "\"parts_damaged\":[\"Pictures/a.png\"";
  for (int i = 0; i < 40; ++i) listed += ",\"Objects/o" + std::to_string(i) + ".bin\"";
  EXPECT_TRUE(Has(json, listed + "]")) << json;
  // Kept as found: the bytes the damaged file holds.
  const test_zip::ParsedArchive saved = test_zip::ParseZip(ReadFileBytes(scratch / "out/ODREP_d.odg"));
  ASSERT_TRUE(saved.valid) << saved.error;
  bool found = false;
  for (const test_zip::ParsedEntry& entry : saved.entries)
    if (entry.central.name == "Pictures/a.png") found = entry.central.crc == Crc32Of(Flipped(picture, {100, 9000}));
  EXPECT_TRUE(found);
}

// A content.xml cut so early that what is mended of it is shorter than the empty document gives way to
// it: the part is lost, not mended, and the report lists it once, as lost.
TEST(CliHonestReports, ContentThatGivesWayIsListedOnceAsLost) {
  ScratchDir scratch;
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Stored("content.xml", BytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                                    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:bo"));
  const std::string input = scratch / "c.odg";
  WriteFileBytes(input, zip.bytes());
  std::string json;
  RunProgram({kCli, "--json", input}, &json);
  EXPECT_TRUE(Has(json, "\"parts_mended\":[],")) << json;
  EXPECT_TRUE(Has(json, "\"parts_lost\":[\"content.xml\"]")) << json;
}

// A file of zeros and an empty file yield nothing: no archive of no entries is written for them, the log
// says so, and the report matches the disk.
TEST(CliHonestReports, NothingRecoveredIsNotSaved) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "out");
  const std::string zeros = scratch / "zeros.odg", empty = scratch / "empty.odg";
  WriteFileBytes(zeros, Bytes(4096, 0));
  WriteFileBytes(empty, {});
  std::string log, json;
  EXPECT_EQ(RunProgram({kCli, "-d", scratch / "out", zeros, empty}, &log), 1) << log;
  for (const std::string& input : {zeros, empty}) {
    EXPECT_TRUE(Has(log, input + " nothing could be recovered from this file; no file was written....")) << log;
    EXPECT_FALSE(Has(log, input + " saving of file done")) << log;
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "out"));
  EXPECT_EQ(RunProgram({kCli, "--json", "-d", scratch / "out", zeros}, &json), 1) << json;
  EXPECT_TRUE(Has(json, "\"outcome\":\"nothing-found\"")) << json;
  EXPECT_TRUE(Has(json, "\"output_archive\":null")) << json;
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "out"));
}

// A picture whose name XML cannot hold (a control character: XML 1.0 has no way to write U+0001; bytes
// that are no UTF-8: an XML document is UTF-8 through and through) is kept under a visible replacement,
// the log says so, and the saved drawing's manifest is well-formed and lists it. LibreOffice opens no
// package with a part its manifest leaves out.
struct UnlistableName {
  const char* title;
  std::string part;   // as the damaged archive names it
  std::string shown;  // as the log shows it
  std::string kept;   // the part's name in the saved drawing
};

const UnlistableName kUnlistableNames[] = {
    {"ControlCharacter", "Pictures/a\x01" "b.png", "Pictures\\a\\x01b.png", "Pictures/a\u2401b.png"},
    {"BytesThatAreNoUtf8", "Pictures/Gr\xF6\xDF" "e.png", "Pictures\\Gr\xF6\xDF" "e.png", "Pictures/Gr\uFFFD\uFFFD" "e.png"},
};

class CliUnlistableNames : public testing::TestWithParam<UnlistableName> {};

TEST_P(CliUnlistableNames, AreKeptUnderAVisibleReplacement) {
  const UnlistableName& name = GetParam();
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "out");
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Stored(name.part, NoiseBytes(300, 4));
  const std::string input = scratch / "d.odg";
  WriteFileBytes(input, zip.bytes());

  std::string log;
  EXPECT_EQ(RunProgram({kCli, "-d", scratch / "out", input}, &log), 0) << log;
  std::string keptShown = name.kept;
  keptShown[keptShown.find('/')] = '\\';
  EXPECT_TRUE(Has(log, input + " " + name.shown + " has a name with a character that a drawing cannot list; it "
                               "has been kept as " + keptShown + "....")) << log;
  const test_zip::ParsedArchive saved = test_zip::ParseZip(ReadFileBytes(scratch / "out/ODREP_d.odg"));
  ASSERT_TRUE(saved.valid) << saved.error;
  bool pictureSaved = false;
  for (const test_zip::ParsedEntry& entry : saved.entries)
    pictureSaved = pictureSaved || entry.central.name == name.kept;
  EXPECT_TRUE(pictureSaved);
  // The manifest packed is the one the repair leaves in the per-file folder.
  std::filesystem::create_directories(scratch / "pieces");
  EXPECT_EQ(RunProgram({kCli, "--extract-to", scratch / "pieces", input}, &log), 0) << log;
  const Bytes manifestBytes = ReadFileBytes(scratch / "pieces/d.odg0/META-INF/manifest.xml");
  const std::string manifest(manifestBytes.begin(), manifestBytes.end());
  EXPECT_TRUE(Has(manifest, "manifest:full-path=\"" + name.kept + "\"")) << manifest;
  EXPECT_FALSE(Has(manifest, "&#")) << manifest;
}

INSTANTIATE_TEST_SUITE_P(Names, CliUnlistableNames, testing::ValuesIn(kUnlistableNames),
                         [](const auto& info) { return std::string(info.param.title); });

// One flipped bit in a size field: the stream's own end (or, stored, the data up to the next record) and
// the CRC-32 decide. A picture whose whole data matches its CRC-32 is kept whole and the wrong size is
// said, even when both of a stored picture's size fields were changed alike; a stream that cannot be
// read is said to be left out, not dropped quietly.
TEST(CliHonestReports, WrongSizeFieldKeepsTheWholeEntryItsCrcProves) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "pieces");
  const Bytes picture = NoiseBytes(15619, 21), packed = RawDeflate(picture);
  const auto packedSize = static_cast<std::uint32_t>(packed.size());
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Header("Pictures/smaller.png", {8, 0, packedSize, 15619 ^ 0x2000, {}, Crc32Of(picture)}, packed);  // 7,427
  zip.Header("Pictures/larger.png", {8, 0, packedSize, 15619 ^ 0x4000, {}, Crc32Of(picture)}, packed);
  zip.Header("Pictures/stored.png", {0, 0, 15619, 15619 ^ 0x0100, {}, Crc32Of(picture)}, picture);
  zip.Header("Pictures/bothsmaller.png", {0, 0, 15619 ^ 0x2000, 15619 ^ 0x2000, {}, Crc32Of(picture)}, picture);
  zip.Header("Pictures/bothlarger.png", {0, 0, 15619 ^ 0x0100, 15619 ^ 0x0100, {}, Crc32Of(picture)}, picture);
  zip.Header("Pictures/garbage.png", {8, 0, 300, 900, {}, 0x12345678}, Bytes(300, 0xFF));
  const std::string input = scratch / "d.odg";
  WriteFileBytes(input, zip.bytes());

  std::string log, json;
  EXPECT_EQ(RunProgram({kCli, "--extract-to", scratch / "pieces", input}, &log), 0) << log;
  for (const char* name : {"smaller", "larger", "stored", "bothsmaller", "bothlarger"}) {
    EXPECT_TRUE(ReadFileBytes(scratch / ("pieces/d.odg0/Pictures/" + std::string(name) + ".png")) == picture) << name;
    EXPECT_TRUE(Has(log, input + " Pictures\\" + name +
                             ".png had a wrong size in its header; its whole data was kept, as its checksum proves...."))
        << log;
  }
  EXPECT_TRUE(Has(log, input + " Pictures\\garbage.png is damaged and could not be read; it has been left out...."))
      << log;
  EXPECT_EQ(RunProgram({kCli, "--json", input}, &json), 0) << json;
  EXPECT_TRUE(Has(json, "\"parts_damaged\":[],\"parts_lost\":[\"Pictures/garbage.png\"")) << json;
}

// The entry `name` of the archive odrevo-cli saved, unpacked; empty when it is not there.
std::string SavedPart(const std::string& archive, const std::string& name) {
  const test_zip::ParsedArchive saved = test_zip::ParseZip(ReadFileBytes(archive));
  Bytes content;
  for (const test_zip::ParsedEntry& entry : saved.entries)
    if (entry.central.name == name && test_zip::UnpackEntry(entry, content)) return {content.begin(), content.end()};
  return {};
}

// A short letter: a whole content.xml far under the empty drawing's size, with a text body. It is the
// user's document and is kept byte for byte; when the mimetype says "graphics", the body decides the
// type (mimetype and manifest are made to say text), and the log says so.
TEST(CliHonestReports, ShortWholeContentIsKeptAndItsBodyDecidesTheType) {
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\"><office:body>"
      "<office:text><text:p>Dear Anna, the roof is mended.</text:p></office:text></office:body>"
      "</office:document-content>";
  ASSERT_LT(content.size(), 1881u);
  struct Case {
    const char* mimetype;
    const char* name;
    bool typeOverruled;
  };
  for (const Case& c : {Case{"application/vnd.oasis.opendocument.graphics", "letter.odg", true},
                        Case{"application/vnd.oasis.opendocument.text", "letter.odt", false}}) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    std::filesystem::create_directories(scratch / "out");
    ZipBuilder zip;
    zip.Stored("mimetype", BytesOf(c.mimetype));
    zip.Deflated("content.xml", BytesOf(content));
    const std::string input = scratch / c.name;
    WriteFileBytes(input, zip.bytes());

    std::string log, json;
    EXPECT_EQ(RunProgram({kCli, "-d", scratch / "out", input}, &log), 0) << log;
    const std::string saved = scratch / ("out/ODREP_" + std::string(c.name));
    EXPECT_EQ(SavedPart(saved, "content.xml"), content);
    EXPECT_EQ(SavedPart(saved, "mimetype"), "application/vnd.oasis.opendocument.text");
    const std::string manifest = SavedPart(saved, "META-INF/manifest.xml");
    EXPECT_TRUE(Has(manifest, "\"application/vnd.oasis.opendocument.text\"")) << manifest;
    EXPECT_FALSE(Has(manifest, "graphics")) << manifest;
    EXPECT_FALSE(Has(log, "takes its place")) << log;
    EXPECT_EQ(Has(log, input + " its mimetype says it is a drawing, but its content.xml holds a text document; it has "
                               "been saved as what its content holds...."),
              c.typeOverruled)
        << log;
    EXPECT_EQ(RunProgram({kCli, "--json", input}, &json), 0) << json;
    EXPECT_FALSE(Has(json, "\"content.xml\"")) << json;
  }
}

// Names that climb out of the document's folder are never written, but they are said and listed as lost.
TEST(CliHonestReports, NameThatClimbsOutIsSaidAndListedAsLost) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "out");
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Stored("../evil.png", BytesOf("evil"));
  zip.Stored("Pictures/../../up.png", BytesOf("up"));
  zip.Stored("Pictures/kept.png", BytesOf("kept"));
  const std::string input = scratch / "d.odg";
  WriteFileBytes(input, zip.bytes());

  std::string log, json;
  RunProgram({kCli, "-d", scratch / "out", input}, &log);
  EXPECT_TRUE(Has(log, input + " ..\\evil.png has a name that leads outside the document's folder; it has been left "
                               "out....")) << log;
  EXPECT_TRUE(Has(log, input + " Pictures\\..\\..\\up.png has a name that leads outside")) << log;
  RunProgram({kCli, "--json", "-d", scratch / "out", input}, &json);
  EXPECT_TRUE(Has(json, "\"parts_lost\":[\"../evil.png\",\"Pictures/../../up.png\"")) << json;
  EXPECT_FALSE(std::filesystem::exists(scratch / "evil.png"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "up.png"));
}

// An earlier ODREP_ file that is not an input is replaced, and the log says so.
TEST(CliHonestReports, ReplacedEarlierFileIsSaid) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "out");
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Stored("Pictures/kept.png", BytesOf("kept"));
  const std::string input = scratch / "d.odg";
  WriteFileBytes(input, zip.bytes());
  WriteFileBytes(scratch / "out/ODREP_d.odg", BytesOf("an older rescue"));
  std::string log;
  RunProgram({kCli, "-d", scratch / "out", input}, &log);
  EXPECT_TRUE(Has(log, input + " replaced the earlier file " + (scratch / "out/ODREP_d.odg") + "....")) << log;
}

// A stored picture whose two size fields agree and are right, and whose last bytes were overwritten
// together with the header after it: its data does not match its checksum, so it is kept as found and
// said to be damaged, never said to have "a size that cannot be right" nor dropped for the bytes that
// follow it up to the next header.
TEST(CliHonestReports, OverwrittenPictureOfTheRightSizeIsSaidToBeDamaged) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "pieces");
  const Bytes picture = NoiseBytes(20000, 31);
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  const std::uint64_t at = zip.Stored("Pictures/overwritten.png", picture);
  zip.Stored("Pictures/next.png", NoiseBytes(3000, 32));
  zip.Stored("Pictures/after.png", NoiseBytes(500, 33));
  Bytes damaged = zip.bytes();
  // 400 bytes of zeros from 200 bytes before the picture's end: its tail and the next local header.
  std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(at + 19800),
            damaged.begin() + static_cast<std::ptrdiff_t>(at + 20200), 0);
  Bytes expected = picture;
  std::fill(expected.begin() + 19800, expected.end(), 0);
  const std::string input = scratch / "d.odg";
  WriteFileBytes(input, damaged);

  std::string log, json;
  EXPECT_EQ(RunProgram({kCli, "--extract-to", scratch / "pieces", input}, &log), 0) << log;
  EXPECT_TRUE(Has(log, input + " Pictures\\overwritten.png does not match its checksum; it has been kept as found, "
                               "and parts of it may be wrong....")) << log;
  EXPECT_FALSE(Has(log, "cannot be right")) << log;
  EXPECT_TRUE(ReadFileBytes(scratch / "pieces/d.odg0/Pictures/overwritten.png") == expected);
  EXPECT_EQ(RunProgram({kCli, "--json", input}, &json), 0) << json;
  EXPECT_TRUE(Has(json, "\"parts_damaged\":[\"Pictures/overwritten.png\"]")) << json;
}

}  // namespace
