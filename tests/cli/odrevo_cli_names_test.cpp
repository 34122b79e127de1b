// Names odrevo-cli meets in damaged drawings and on its command line: long entry names go into the
// saved archive whole, drawings of one name never overwrite each other, control characters in a name
// never reach the terminal raw, and a name in UTF-8 is shown and written as its characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "cli/cli_child.h"
#include "salvage/zip_builder.h"
#include "support/zip_parse.h"

namespace {

const std::string kContent =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.2\">"
    "<office:body><office:drawing/></office:body></office:document-content>";

// A small drawing without a central directory: mimetype, content.xml carrying `mark`, and one more
// stored entry of the given name.
Bytes Drawing(const std::string& mark, const std::string& extraName, const std::string& extraData = "data") {
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  std::string content = kContent;
  content.insert(content.find("<office:body>"), "<!--" + mark + "-->");
  zip.Deflated("content.xml", BytesOf(content));
  if (!extraName.empty()) zip.Stored(extraName, BytesOf(extraData));
  return zip.bytes();
}

// The unpacked data of the entry `name`; empty when there is none.
std::string EntryData(const Bytes& zip, const std::string& name) {
  for (const test_zip::ParsedEntry& e : test_zip::ParseZip(zip).entries) {
    Bytes content;
    if (e.central.name == name && test_zip::UnpackEntry(e, content)) return std::string(content.begin(), content.end());
  }
  return {};
}

class CliNamesTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(scratch / "out"); }
  std::string Out(const std::string& name) const { return scratch / ("out/" + name); }
  ScratchDir scratch;
};

// 300 characters in folders of fewer than 255 bytes each: a name any file system and any ZIP reader
// takes, so the saved archive must hold it, and its manifest with it.
TEST_F(CliNamesTest, NameOf300CharactersIsSavedWholeAndListed) {
  const std::string name = "Pictures/" + std::string(200, 'a') + "/" + std::string(86, 'b') + ".png";
  ASSERT_EQ(name.size(), 300u);
  const std::string drawing = scratch / "long.odg";
  WriteFileBytes(drawing, Drawing("long", name));

  const CliChild run = RunCliChild(scratch.path(), {"--json", "-d", scratch / "out", drawing});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "\"outcome\":\"saved\"")) << run.out;
  EXPECT_TRUE(Has(run.out, "\"output_archive\":\"" + Out("ODREP_long.odg") + "\"")) << run.out;
  EXPECT_TRUE(Has(run.out, "\"entries_left_out\":[]")) << run.out;

  const Bytes zip = ReadFileBytes(Out("ODREP_long.odg"));
  EXPECT_EQ(EntryData(zip, name), "data");
  EXPECT_TRUE(Has(EntryData(zip, "META-INF/manifest.xml"), "manifest:full-path=\"" + name + "\"")) << "listed";
}

// a/draw.odg and b/draw.odg saved into one folder: the second is saved beside the first, not over it,
// and the report names the archive each really went to.
TEST_F(CliNamesTest, TwoDrawingsOfOneNameAreBothKept) {
  std::filesystem::create_directories(scratch / "a");
  std::filesystem::create_directories(scratch / "b");
  WriteFileBytes(scratch / "a/draw.odg", Drawing("first", "Pictures/p.png", "first picture"));
  WriteFileBytes(scratch / "b/draw.odg", Drawing("second", "Pictures/p.png", "second picture"));

  const CliChild json =
      RunCliChild(scratch.path(), {"--json", "-m", "-d", scratch / "out", scratch / "a/draw.odg", scratch / "b/draw.odg"});
  EXPECT_EQ(json.status, 0) << json.out << json.err;
  const std::vector<std::string> lines = Lines(json.out);
  ASSERT_EQ(lines.size(), 2u) << json.out;
  EXPECT_TRUE(Has(lines[0], "\"output_archive\":\"" + Out("ODREP_draw.odg") + "\"")) << lines[0];
  EXPECT_TRUE(Has(lines[1], "\"output_archive\":\"" + Out("ODREP_draw (2).odg") + "\"")) << lines[1];
  EXPECT_EQ(ReadFileBytes(Out("draw.odg_MediaContent/p.png")), BytesOf("first picture"));
  EXPECT_EQ(ReadFileBytes(Out("draw (2).odg_MediaContent/p.png")), BytesOf("second picture"));
  const Bytes first = ReadFileBytes(Out("ODREP_draw.odg")), second = ReadFileBytes(Out("ODREP_draw (2).odg"));
  EXPECT_EQ(EntryData(first, "Pictures/p.png"), "first picture");
  EXPECT_EQ(EntryData(second, "Pictures/p.png"), "second picture");

  // The log names the real archive too.
  const CliChild log = RunCliChild(scratch.path(), {"-d", scratch / "out", scratch / "a/draw.odg", scratch / "b/draw.odg"});
  EXPECT_EQ(log.status, 0) << log.out << log.err;
  EXPECT_TRUE(Has(log.out, scratch / "b/draw.odg shares its name with a file saved before it; saved as " +
                               Out("ODREP_draw (2).odg") + "....\n"))
      << log.out;
}

// A name that carries escape sequences cannot recolour, clear or retitle the terminal: the log shows
// each control character as \xHH.
TEST_F(CliNamesTest, ControlCharactersInANameAreShownEscaped) {
  // One component longer than any file system allows, so its write fails and the name is logged.
  const std::string name = "\x1b[2J\x1b]0;owned\x07" + std::string(300, 'x') + "\r\n\x9b" "31m.xml";
  const std::string drawing = scratch / "escape.odg";
  WriteFileBytes(drawing, Drawing("escape", name));

  const CliChild run = RunCliChild(scratch.path(), {drawing});
  EXPECT_TRUE(run.exited);
  EXPECT_TRUE(Has(run.out, "\\x1b[2J\\x1b]0;owned\\x07" + std::string(300, 'x') + "\\x0d\\x0a\\x9b31m.xml could not be written: "))
      << run.out;
  for (const std::string* stream : {&run.out, &run.err}) {
    EXPECT_FALSE(Has(*stream, "\x1b")) << *stream;
    EXPECT_FALSE(Has(*stream, "\x07")) << *stream;
    EXPECT_FALSE(Has(*stream, "\xc2\x9b")) << *stream;
  }
}

// LibreOffice writes names in UTF-8, with the UTF-8 flag (general-purpose bit 11) and without it. Both
// are shown and written to disk as their characters, and the saved archive carries their very bytes in the
// central directory and in the local header. A name from an old code page, no UTF-8, is reported by its
// bytes, but the manifest cannot list such bytes, so it is kept with U+FFFD for each. Two of the pictures
// do not match their checksums, so the log and the JSON name them.
TEST_F(CliNamesTest, Utf8NamesAreShownAndWrittenAsTheirCharacters) {
  const std::string flagged = "Pictures/Grafik_Gr\xC3\xB6\xC3\x9F" "e_\xC3\xA9.png";
  const std::string unflagged = "Pictures/caf\xC3\xA9_\xE5\x9B\xBE.png";
  const std::string latin1 = "Pictures/Gr\xF6\xDF" "e.png";
  const std::string latin1Kept = "Pictures/Gr\xEF\xBF\xBD\xEF\xBF\xBD" "e.png";
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Deflated("content.xml", BytesOf(kContent));
  const Bytes picture = BytesOf("not really a picture");
  const auto size = static_cast<std::uint32_t>(picture.size());
  zip.Header(flagged, {0, 0x800, size, size, {}, 0x12345678}, picture);
  zip.Stored(unflagged, BytesOf("whole"));
  zip.Header(latin1, {0, 0, size, size, {}, 0x12345678}, picture);
  const std::string drawing = scratch / "names.odg";
  WriteFileBytes(drawing, zip.bytes());
  const std::string shownFlagged = "Pictures\\Grafik_Gr\xC3\xB6\xC3\x9F" "e_\xC3\xA9.png";
  const std::string shownLatin1 = "Pictures\\Gr\xF6\xDF" "e.png";

  const CliChild log = RunCliChild(scratch.path(), {"-m", "-d", scratch / "out", drawing});
  EXPECT_EQ(log.status, 0) << log.out << log.err;
  for (const std::string& shown : {shownFlagged, shownLatin1})
    EXPECT_TRUE(Has(log.out, drawing + " " + shown + " does not match its checksum;")) << log.out;
  EXPECT_FALSE(Has(log.out, "\xC3\x83")) << "no name shown as its bytes' Latin-1 characters: " << log.out;
  for (const std::string& name : {flagged, unflagged, latin1Kept})
    EXPECT_TRUE(std::filesystem::is_regular_file(Out("names.odg_MediaContent/") + name.substr(9))) << name;

  const CliChild json = RunCliChild(scratch.path(), {"--json", "--extract-to", scratch / "kept", drawing});
  EXPECT_EQ(json.status, 0) << json.out << json.err;
  EXPECT_TRUE(Has(json.out, "\"parts_damaged\":[\"" + flagged + "\",\"Pictures/Gr\\\\xf6\\\\xdfe.png\"]")) << json.out;
  for (const std::string& name : {flagged, unflagged, latin1Kept})
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / ("kept/names.odg0/" + name))) << name;

  const test_zip::ParsedArchive saved = test_zip::ParseZip(ReadFileBytes(Out("ODREP_names.odg")));
  ASSERT_TRUE(saved.valid) << saved.error;
  std::set<std::string> pictures;
  for (const test_zip::ParsedEntry& e : saved.entries) {
    if (e.central.name.rfind("Pictures/", 0) != 0) continue;
    pictures.insert(e.central.name);
    EXPECT_EQ(e.local.name, e.central.name);
    EXPECT_NE(e.central.flags & 0x800, 0) << e.central.name;
    EXPECT_NE(e.local.flags & 0x800, 0) << e.central.name;
  }
  EXPECT_EQ(pictures, (std::set<std::string>{flagged, unflagged, latin1Kept}));
  EXPECT_TRUE(Has(EntryData(ReadFileBytes(Out("ODREP_names.odg")), "META-INF/manifest.xml"),
                  "manifest:full-path=\"" + flagged + "\""));
  EXPECT_TRUE(Has(EntryData(ReadFileBytes(Out("ODREP_names.odg")), "META-INF/manifest.xml"),
                  "manifest:full-path=\"" + latin1Kept + "\""));
}

}  // namespace
