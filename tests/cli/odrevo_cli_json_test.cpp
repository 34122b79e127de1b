// odrevo-cli --json: one JSON object per input file on stdout, and nothing else there.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "archive/wide_text.h"
#include "support/test_support.h"
#include "support/zip_parse.h"

namespace {

// The build must define this macro as a string literal; every test below launches the program
// found at that path.
const std::string kCli = ODREVO_CLI_PATH;

// A copy of the drawing whose content.xml stream is cut half way by the end of the file.
Bytes CutInsideContent(const Bytes& intact) {
  // The cut point comes from the intact archive's central directory: with data at offset 1000 and
  // a compressed size of 600, the first 1300 bytes are kept. Whatever followed is gone, including
  // the central directory itself, which a ZIP keeps at its end.
  const test_zip::ParsedArchive archive = test_zip::ParseZip(intact);
  for (const test_zip::ParsedEntry& e : archive.entries)
    if (e.central.name == "content.xml")
      return Bytes(intact.begin(), intact.begin() + static_cast<long>(e.dataOffset + e.central.compressedSize / 2));
  return {};
}

// Gives each test a fresh folder with one intact, one truncated and one noise input. `missing` is
// only a path: SetUp never creates it, so opening it fails with ENOENT.
class CliJsonTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch / "out");
    std::filesystem::copy_file(DataPath("shapes_text.odg"), drawing);
    WriteFileBytes(cut, CutInsideContent(ReadFileBytes(DataPath("shapes_text.odg"))));
    WriteFileBytes(noise, NoiseBytes(20000, 5));
  }
  // Must stay the first member: the paths below are initialised from it, in declaration order.
  ScratchDir scratch;
  const std::string drawing = scratch / "shapes_text.odg";
  const std::string cut = scratch / "cut.odg";
  const std::string noise = scratch / "noise.odg";
  const std::string missing = scratch / "missing.odg";
};

TEST_F(CliJsonTest, OneObjectPerFileInsteadOfTheLog) {
  std::string out;
  // The argument order fixes which line reports which file: lines[0] is the intact drawing,
  // lines[3] the noise. Two drawings are saved, yet the status is 1 because the other two inputs
  // fail.
  EXPECT_EQ(RunProgram({kCli, "--json", "-d", scratch / "out", drawing, cut, missing, noise}, &out), 1);
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 4u) << out;
  for (const std::string& line : lines) EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
  EXPECT_FALSE(Has(out, "Repaired....")) << "the log stays off stdout";

  EXPECT_TRUE(Has(lines[0], "{\"file\":\"" + drawing + "\",\"outcome\":\"saved\",")) << lines[0];
  // Runs to the closing brace, so it pins key order and the empty forms: [] for lists, {} for
  // resyncs, null for the reason.
  EXPECT_TRUE(Has(lines[0], "\"placeholders_written\":[],\"parts_mended\":[],\"resyncs\":{},\"bits_restored\":[],\"parts_damaged\":[],"
                            "\"parts_lost\":[],\"encrypted\":false,"
                            "\"output_archive\":\"" + scratch.path() +
                                "/out/ODREP_shapes_text.odg\",\"reason\":null,\"entries_left_out\":[]}"))
      << lines[0];
  EXPECT_TRUE(Has(lines[1], "\"outcome\":\"saved\"")) << lines[1];
  EXPECT_TRUE(Has(lines[1], "\"parts_mended\":[\"content.xml\"],\"resyncs\":{\"content.xml\":0}")) << lines[1];
  // Compared whole, as a file that never opened has no counts that depend on its content. The
  // reason is built from the system's own ENOENT text instead of a fixed wording.
  EXPECT_EQ(lines[2], "{\"file\":\"" + missing +
                          "\",\"outcome\":\"not-opened\",\"entries_found\":0,\"entries_written\":0,"
                          "\"placeholders_written\":[],\"parts_mended\":[],\"resyncs\":{},\"bits_restored\":[],\"parts_damaged\":[],"
                          "\"parts_lost\":[],\"encrypted\":false,\"output_archive\":null,\"reason\":\"" +
                          ToUtf8(SystemErrorText(ENOENT)) + "\",\"entries_left_out\":[]}");
  EXPECT_TRUE(Has(lines[3], "\"outcome\":\"nothing-found\",\"entries_found\":0,")) << lines[3];
  EXPECT_TRUE(Has(lines[3], "\"output_archive\":null,\"reason\":\"")) << lines[3];
}

TEST_F(CliJsonTest, CountsWhatWasFoundAndWritten) {
  std::string out;
  // Without -d nothing is saved, so the outcome is "repaired" with a null archive, and the status
  // is still 0.
  EXPECT_EQ(RunProgram({kCli, "--json", drawing}, &out), 0);
  const test_zip::ParsedArchive archive = test_zip::ParseZip(ReadFileBytes(drawing));
  std::size_t files = 0;
  // Adds 1 for a file and 0 for a folder entry, whose name ends in '/': ten files and two folders
  // count as 10.
  for (const test_zip::ParsedEntry& e : archive.entries) files += e.central.name.back() != '/';
  const std::string count = std::to_string(files);
  EXPECT_TRUE(Has(out, "\"outcome\":\"repaired\",\"entries_found\":" + count + ",\"entries_written\":" + count + ","))
      << out;
  EXPECT_TRUE(Has(out, "\"output_archive\":null")) << out;
}

// A drawing repaired but not saved says so, with the system's reason.
TEST_F(CliJsonTest, ASaveThatFailsIsNotReportedAsSaved) {
  std::filesystem::create_directories(scratch / "out/ODREP_shapes_text.odg");  // stands where the archive must go
  std::string out;
  EXPECT_EQ(RunProgram({kCli, "--json", "-d", scratch / "out", drawing}, &out), 1);
  EXPECT_TRUE(Has(out, "\"outcome\":\"not-saved\",")) << out;
  EXPECT_TRUE(Has(out, "\"output_archive\":null,\"reason\":\"cannot create " + scratch.path() +
                           "/out/ODREP_shapes_text.odg: "))
      << out;
}

// Names are text from outside: quotes, backslashes, control characters and bytes that are no UTF-8
// must not break the JSON, not even for a parser that takes only well-formed UTF-8 and no lone
// surrogate; a byte that is no UTF-8 is told as \xNN.
TEST_F(CliJsonTest, NamesAreEscaped) {
  // 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte, which '.' is not. The file
  // isn't created, hence status 1; only the reported name matters here.
  const std::string odd = scratch / "q\"b\\s\nl\tt\x01\xFF\xC3.odg";
  std::string out;
  EXPECT_EQ(RunProgram({kCli, "--json", odd}, &out), 1);
  // Two layers of escaping: `\\\\xff` in this source is `\\xff` in the JSON, which a parser reads
  // as the four characters `\xff`.
  const std::string escaped = scratch.path() + "/q\\\"b\\\\s\\nl\\tt\\u0001\\\\xff\\\\xc3.odg";
  EXPECT_TRUE(Has(out, "{\"file\":\"" + escaped + "\",")) << out;
  EXPECT_FALSE(Has(out, "\\ud")) << out;
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed: the JSON is not parsed";
  WriteFileText(scratch / "reports.json", out);
  std::string name;
  // The strict decode raises on malformed UTF-8 and json.loads on bad JSON; either ends python3
  // with a nonzero status. Writing through the buffer keeps the locale's encoding out of the
  // result.
  ASSERT_EQ(RunProgram({"python3", "-c",
                        "import json, sys; "
                        "r = [json.loads(l) for l in open(sys.argv[1], 'rb').read().decode('utf-8').splitlines()]; "
                        "sys.stdout.buffer.write(r[0]['file'].encode('utf-8'))",
                        scratch / "reports.json"},
                       &name),
            0);
  EXPECT_EQ(name, scratch.path() + "/q\"b\\s\nl\tt\x01\\xff\\xc3.odg");
}

}  // namespace
