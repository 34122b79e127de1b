// odrevo-cli --carve: documents carved out of an image laid out by the test, repaired and saved under
// their titles or offsets without replacing anything, reported per document and summed up; SIGTERM
// ends the search cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "carve/carve_images.h"
#include "cli/cli_child.h"
#include "support/zip_parse.h"


namespace {

class CliCarveTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(scratch / "out"); }
  std::string Out(const std::string& name) const { return scratch / ("out/" + name); }
  ScratchDir scratch;
};

// A titled document, an untitled one, one whose tail was overwritten (ended by the next start) and a
// ZIP that is no document: three documents, named by title or offset, each opening its log part with
// where it lay; the JSON tells offset, length, pieces and type per document.
TEST_F(CliCarveTest, CarvesEachDocumentUnderItsTitleOrOffset) {
  const Bytes titled = TextDocument("first words", "Letter / to Anna");
  const Bytes untitled = MakePackage("spreadsheet", {{"content.xml", ContentXml("spreadsheet", "sums")}});
  const Bytes whole = TextDocument("third words", "", 2000);
  const Bytes cut(whole.begin(), whole.end() - 300);
  ZipBuilder other;
  other.Stored("readme.txt", BytesOf("not a document"));
  const Bytes image = Joined({Filler(1000), titled, Filler(3000), other.bytes(), untitled, Filler(500), cut,
                              Filler(4096), Filler(100, 'z')});
  WriteFileBytes(scratch / "card.img", image);
  const std::uint64_t untitledAt = 4000 + titled.size() + other.bytes().size();
  const std::uint64_t cutAt = untitledAt + untitled.size() + 500;

  const CliChild log = RunCliChild(scratch.path(), {"--carve", "-d", scratch / "out", scratch / "card.img"});
  EXPECT_EQ(log.status, 0) << log.out << log.err;
  EXPECT_TRUE(Has(log.out, "card.img at byte 1000: odt document, " + std::to_string(titled.size()) +
                               " bytes in 1 piece, ends with its central directory\n"))
      << log.out;
  EXPECT_TRUE(Has(log.out, " saved as " + Out("Letter to Anna.odt") + "....\n")) << log.out;
  EXPECT_TRUE(Has(log.out, "Carved 1 image, ")) << log.out;
  EXPECT_TRUE(Has(log.out, ": 3 documents, 3 saved, 0 not saved, 0 failed, 0 stopped\n")) << log.out;
  EXPECT_TRUE(FileExists(Out("Letter to Anna.odt")));
  EXPECT_TRUE(FileExists(Out(std::to_string(untitledAt) + ".ods")));
  EXPECT_TRUE(FileExists(Out(std::to_string(cutAt) + ".odt")));
  const Bytes first = ReadFileBytes(Out("Letter to Anna.odt"));

  // A second run into the same folder replaces nothing: every name is taken, so each gets a number.
  const CliChild json = RunCliChild(scratch.path(), {"--carve", "--json", "-d", scratch / "out", scratch / "card.img"});
  EXPECT_EQ(json.status, 0) << json.out << json.err;
  const std::vector<std::string> lines = Lines(json.out);
  ASSERT_EQ(lines.size(), 4u) << json.out;
  EXPECT_TRUE(Has(lines[0], "{\"image\":\"" + scratch / "card.img" + "\",\"offset\":1000,\"length\":" +
                                std::to_string(titled.size()) +
                                ",\"pieces\":1,\"type\":\"application/vnd.oasis.opendocument.text\","
                                "\"ended_by\":\"directory\",\"entries_unproven\":0,"))
      << lines[0];
  EXPECT_TRUE(Has(lines[0], "\"outcome\":\"saved\"")) << lines[0];
  EXPECT_TRUE(Has(lines[0], "\"output_archive\":\"" + Out("Letter to Anna (2).odt") + "\"")) << lines[0];
  EXPECT_TRUE(Has(lines[2], "\"offset\":" + std::to_string(cutAt) + ",")) << lines[2];
  EXPECT_TRUE(Has(lines[2], "\"ended_by\":\"last-record\"")) << lines[2];
  EXPECT_TRUE(Has(lines[2], "\"parts_lost\":[]")) << lines[2];
  EXPECT_TRUE(Has(lines[3], "\"documents\":3,\"saved\":3,\"not_saved\":0,\"failed\":0,\"stopped\":0,\"search_stopped\":false")) << lines[3];
  EXPECT_EQ(ReadFileBytes(Out("Letter to Anna.odt")), first);
  EXPECT_TRUE(FileExists(Out(std::to_string(untitledAt) + " (2).ods")));
}

// A LibreOffice document (its entries with data descriptors) whose thumbnail was cut by two foreign
// clusters comes back in two pieces, every entry with its own CRC-32, nothing lost.
TEST_F(CliCarveTest, FragmentedDocumentComesBackWhole) {
  const Bytes letter = ReadFileBytes(DataPath("text_letter.odt"));
  const test_zip::ParsedArchive original = test_zip::ParseZip(letter);
  ASSERT_TRUE(original.valid);
  std::size_t cut = 0;
  for (const test_zip::ParsedEntry& entry : original.entries)
    if (entry.central.name == "Thumbnails/thumbnail.png") cut = entry.dataOffset / 2048 + 1;
  ASSERT_GT(cut, 0u);
  WriteFileBytes(scratch / "card.img", FragmentedImage(letter, 2048, {cut}, 2));

  const CliChild json = RunCliChild(scratch.path(), {"--carve", "--json", "-d", scratch / "out", scratch / "card.img"});
  EXPECT_EQ(json.status, 0) << json.out << json.err;
  const std::vector<std::string> lines = Lines(json.out);
  ASSERT_EQ(lines.size(), 2u) << json.out;
  const std::string& report = lines[0];
  EXPECT_TRUE(Has(report, "\"offset\":4096,\"length\":" + std::to_string(letter.size() + 2 * 2048) +
                              ",\"pieces\":2,")) << report;
  EXPECT_TRUE(Has(report, "\"outcome\":\"saved\"")) << report;
  EXPECT_TRUE(Has(report, "\"parts_lost\":[]")) << report;
  const test_zip::ParsedArchive saved = test_zip::ParseZip(ReadFileBytes(Out("4096.odt")));
  ASSERT_TRUE(saved.valid) << saved.error;
  for (const test_zip::ParsedEntry& entry : original.entries) {
    if (entry.central.name.back() == '/') continue;  // folders are not kept as entries
    bool same = false;
    for (const test_zip::ParsedEntry& kept : saved.entries)
      same = same || (kept.central.name == entry.central.name && kept.central.crc == entry.central.crc);
    EXPECT_TRUE(same) << entry.central.name;
  }
}

// With -j the documents are repaired side by side, yet the reports come in the order found and two
// documents of one title get the same names as in a run with one worker.
TEST_F(CliCarveTest, WorkersKeepTheOrderAndTheNames) {
  std::vector<Bytes> parts;
  for (int i = 0; i < 8; ++i) {
    parts.push_back(Filler(1000 + 333 * i));
    parts.push_back(TextDocument("words " + std::to_string(i), i % 3 == 0 ? "Same" : "", 5000 * (i % 4)));
  }
  WriteFileBytes(scratch / "card.img", Joined(parts));
  std::filesystem::create_directories(scratch / "one");
  const CliChild one = RunCliChild(scratch.path(), {"--carve", "--json", "-d", scratch / "one", scratch / "card.img"});
  const CliChild many =
      RunCliChild(scratch.path(), {"--carve", "-j", "3", "--json", "-d", scratch / "out", scratch / "card.img"});
  EXPECT_EQ(many.status, 0) << many.out << many.err;
  std::string expected = one.out;
  for (std::size_t at = 0; (at = expected.find(scratch / "one/", at)) != std::string::npos;)
    expected.replace(at, (scratch / "one/").size(), scratch / "out/");
  EXPECT_EQ(many.out, expected);
  EXPECT_TRUE(FileExists(Out("Same (3).odt")));
}

TEST_F(CliCarveTest, RefusesWhatCannotBeCarved) {
  const CliChild noFolder = RunCliChild(scratch.path(), {"--carve", scratch / "out"});
  EXPECT_EQ(noFolder.status, 2);
  EXPECT_TRUE(Has(noFolder.err, "option --carve needs -d DIR")) << noFolder.err;

  const CliChild folderImage = RunCliChild(scratch.path(), {"--carve", "-d", scratch / "out", scratch / "out"});
  EXPECT_EQ(folderImage.status, 1);
  EXPECT_TRUE(Has(folderImage.err, "not a disk image, a partition or a disk")) << folderImage.err;
  EXPECT_TRUE(Has(folderImage.out, "0 documents")) << folderImage.out;

  WriteFileBytes(scratch / "empty.img", Filler(10000));
  const CliChild nothing = RunCliChild(scratch.path(), {"--carve", "-d", scratch / "out", scratch / "empty.img"});
  EXPECT_EQ(nothing.status, 1) << "nothing found is no success";
}

// SIGTERM while the image is read: the document already found is kept, the search ends, and the
// summary says it stopped.
TEST_F(CliCarveTest, TermSignalEndsTheSearchCleanly) {
  const std::string image = scratch / "disk.img";
  WriteFileBytes(image, TextDocument("kept"));
  {
    const int fd = ::open(image.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const bool sparse = ::ftruncate(fd, off_t{64} << 30) == 0;  // 64 GiB of holes: a search of many seconds
    ::close(fd);
    if (!sparse) GTEST_SKIP() << "the temporary file system cannot hold a large sparse file";
  }
  std::string out;
  const int status = RunProgramSignalled({ODREVO_CLI_PATH, "--carve", "--json", "-d", scratch / "out", image}, &out,
                                         SIGTERM, [](const std::string& printed) {
                                           return printed.find("\"offset\":0,") != std::string::npos &&
                                                  printed.find('\n') != std::string::npos;
                                         });
  ASSERT_NE(status, -1) << "ended by a signal";
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_TRUE(Has(out, "\"documents\":1,\"saved\":1,")) << out;
  EXPECT_TRUE(Has(out, "\"search_stopped\":true")) << out;
  EXPECT_TRUE(FileExists(Out("0.odt")));
}

}  // namespace
