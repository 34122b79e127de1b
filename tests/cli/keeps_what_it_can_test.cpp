// odrevo-cli end to end on files that used to lose what could be kept: a '\' in the file's own name,
// and losses that must be named in the log and in --json. (The entry limit is tested on the scanner,
// where it is set: a test that writes 65,535 files takes far too long.)
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/wide_text.h"
#include "salvage/zip_builder.h"
#include "support/test_support.h"
#include "support/zip_parse.h"

namespace {

const std::string kCli = ODREVO_CLI_PATH;

std::size_t EntryCount(const std::string& archive) {
  const test_zip::ParsedArchive parsed = test_zip::ParseZip(ReadFileBytes(archive));
  EXPECT_TRUE(parsed.valid) << parsed.error;
  return parsed.entries.size();
}

// The '\' of the per-file folder's entry names never applies to the user's own paths.
TEST(CliKeepsWhatItCan, BackslashInTheInputNameIsPartOfTheName) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "out");
  const std::string input = scratch / "plan\\v2.odg";
  std::filesystem::copy_file(DataPath("shapes_text.odg"), input);
  std::string out;
  EXPECT_EQ(RunProgram({kCli, "--json", "-d", scratch / "out", input}, &out), 0) << out;
  EXPECT_TRUE(Has(out, "\"outcome\":\"saved\"")) << out;
  const std::string saved = scratch / "out/ODREP_plan\\v2.odg";
  ASSERT_TRUE(FileExists(saved)) << out;
  EXPECT_EQ(EntryCount(saved), EntryCount(DataPath("shapes_text.odg")) - 7);  // less the 7 folder entries
}

// A content.xml that was lost (here: encrypted) and the entries left out are said in black lines and
// listed in --json.
TEST(CliKeepsWhatItCan, LossesAreNamed) {
  ScratchDir scratch;
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Header("content.xml", {8, 1, 60, 3000, {}}, NoiseBytes(60, 2));
  zip.Header("Pictures/a.png", {14, 0, 30, 30, {}}, NoiseBytes(30, 3));
  const std::string input = scratch / "d.odg";
  WriteFileBytes(input, zip.bytes());

  std::string log, json;
  EXPECT_EQ(RunProgram({kCli, input}, &log), 0);
  EXPECT_TRUE(Has(log, input + " content.xml is encrypted; it has been left out....")) << log;
  EXPECT_TRUE(Has(log, input + " Pictures\\a.png is packed with compression method 14, which cannot be read; it has "
                               "been left out....")) << log;
  EXPECT_TRUE(Has(log, input + " content.xml was lost; an empty drawing takes its place....")) << log;
  EXPECT_EQ(RunProgram({kCli, "--json", input}, &json), 0);
  EXPECT_TRUE(Has(json, "\"parts_lost\":[\"content.xml\",\"Pictures/a.png\"]")) << json;
}

}  // namespace
