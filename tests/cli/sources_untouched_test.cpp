// Odrevo reads the user's damaged files and never changes them: every source keeps its bytes, its
// modification time and its mode, and its folder keeps its listing, through repair, save and media
// extraction.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_child.h"
#include "support/source_files.h"

namespace {

TEST(SourcesUntouched, RepairSaveAndMediaLeaveEverySourceAsItWas) {
  ScratchDir scratch;
  const std::vector<std::string> sources = MakeSources(scratch / "sources");
  std::filesystem::create_directories(scratch / "out");
  std::filesystem::create_directories(scratch / "extracted");
  const SourceStates before = StateOf(scratch / "sources");

  std::vector<std::string> save{"-d", scratch / "out", "-m"}, extract{"--extract-to", scratch / "extracted"};
  save.insert(save.end(), sources.begin(), sources.end());
  extract.insert(extract.end(), sources.begin(), sources.end());
  for (const auto& args : {save, extract}) {
    const CliChild run = RunCliChild(scratch.path(), args);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_TRUE(StateOf(scratch / "sources") == before) << args[0];
  }
  EXPECT_TRUE(FileExists(scratch / "out/ODREP_cut.odg"));
}

}  // namespace
