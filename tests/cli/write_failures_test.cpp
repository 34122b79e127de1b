// A write the system refuses (here the file size limit, as a full disk would) is reported in the
// system's words, leaves no partial file, and the job goes on with the next entry and the next file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "archive/wide_text.h"
#include "cli/cli_child.h"
#include "support/test_support.h"
#include "support/zip_parse.h"

namespace {

namespace fs = std::filesystem;

constexpr rlim_t kLimit = 28 << 10;  // below two of the drawing's pictures, above everything else

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WriteFailures, FileSizeLimitIsReportedAndTheJobGoesOn) {
  ScratchDir scratch;
  fs::create_directories(scratch / "out");
  const std::string big = scratch / "mixed_pictures.odg", small = scratch / "emf_picture.odg";
  fs::copy_file(DataPath("mixed_pictures.odg"), big);
  fs::copy_file(DataPath("emf_picture.odg"), small);

  const CliChild run = RunCliChild(scratch.path(), {"-d", scratch / "out", "-m", big, small}, kLimit);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 1);
  const std::string tooLarge = ToUtf8(SystemErrorText(EFBIG));
  EXPECT_TRUE(Contains(run.out, big + " Pictures\\100000000000008000000060E595A297FE72B219.png could not be written: " +
                                    tooLarge + "\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, big + " could not be saved: ")) << run.out;
  EXPECT_TRUE(Contains(run.out, small + " saving of file done....\n")) << run.out;

  EXPECT_FALSE(FileExists(scratch / "out/ODREP_mixed_pictures.odg"));
  EXPECT_TRUE(test_zip::ParseZip(ReadFileBytes(scratch / "out/ODREP_emf_picture.odg")).valid);
  // The pictures within the limit were copied; none of those beyond it left a piece behind.
  EXPECT_TRUE(FileExists(scratch / "out/mixed_pictures.odg_MediaContent/1000000000000060000000600001B6CA0A3873F8.png"));
  for (const auto& item : fs::recursive_directory_iterator(scratch.path())) {
    EXPECT_EQ(item.path().filename().string().find(".odrevo-part-"), std::string::npos) << item.path();
    if (item.is_regular_file() && item.path() != big) {
      EXPECT_LE(item.file_size(), kLimit) << item.path();
    }
  }
}

}  // namespace
