// Odrevo reads the user's damaged files and never changes them: every source keeps its bytes, its
// modification time and its folder keeps its listing, through repair, save and media extraction.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "cli/cli_child.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct SourceState {
  Bytes bytes;
  timespec modified {};
  mode_t mode = 0;
};

std::map<std::string, SourceState> StateOf(const std::string& folder) {
  std::map<std::string, SourceState> state;
  for (const auto& item : fs::directory_iterator(folder)) {
    struct stat info {};
    ::lstat(item.path().c_str(), &info);
    state[item.path().filename()] = {ReadFileBytes(item.path()), info.st_mtim, info.st_mode};
  }
  return state;
}

bool operator==(const SourceState& a, const SourceState& b) {
  return a.bytes == b.bytes && a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.mode == b.mode;
}

// The four drawings of the test data, one cut in half and one with its directory gone, all dated in
// the past so that any write would show in the time.
std::vector<std::string> MakeSources(const std::string& folder) {
  fs::create_directories(folder);
  std::vector<std::string> sources;
  for (const char* name : {"shapes_text.odg", "mixed_pictures.odg", "emf_picture.odg", "chart_streamed.odg"}) {
    sources.push_back(folder + "/" + name);
    fs::copy_file(DataPath(name), sources.back());
  }
  const Bytes whole = ReadFileBytes(DataPath("mixed_pictures.odg"));
  sources.push_back(folder + "/cut.odg");
  WriteFileBytes(sources.back(), Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  sources.push_back(folder + "/no_directory.odg");
  WriteFileBytes(sources.back(), Bytes(whole.begin(), whole.end() - 2000));
  const timespec past[2] = {{978307200, 0}, {978307200, 123456789}};  // 2001-01-01
  for (const auto& source : sources) ::utimensat(AT_FDCWD, source.c_str(), past, 0);
  ::chmod(sources.front().c_str(), 0444);  // one read-only source among them
  return sources;
}

TEST(SourcesUntouched, RepairSaveAndMediaLeaveEverySourceAsItWas) {
  ScratchDir scratch;
  const std::vector<std::string> sources = MakeSources(scratch / "sources");
  fs::create_directories(scratch / "out");
  fs::create_directories(scratch / "extracted");
  const auto before = StateOf(scratch / "sources");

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
