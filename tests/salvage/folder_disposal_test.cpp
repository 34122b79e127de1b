#include "salvage/folder_disposal.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "salvage/salvage_test_support.h"
#include "salvage/working_folder.h"

namespace {

namespace fs = std::filesystem;

void WriteBelow(const std::string& path, std::string_view text) {
  fs::create_directories(fs::path(path).parent_path());
  WriteFileText(path, text);
}

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A tree of a few folders and files with a link that points out of it, at something that must survive.
void PlantTree(const std::string& root, const std::string& outside) {
  fs::create_directories(root + "/a/b");
  WriteBelow(root + "/a/b/c.txt", "c");
  WriteBelow(root + "/d.txt", "d");
  fs::create_directory_symlink(outside, root + "/a/link");
}

TEST(FolderDisposalTest, TheNameIsFreeAtOnceAndTheTreeGoesWithoutFollowingLinks) {
  ScratchDir scratch;
  const std::string trash = scratch / "trash";
  fs::create_directories(scratch / "keep");
  WriteBelow(scratch / "keep/precious.txt", "p");
  const std::string working = scratch / "DwTmp";
  PlantTree(working, scratch / "keep");

  std::atomic<int> told{0};
  FolderDisposal disposal([&told] { ++told; });
  fs::create_directory(trash);
  disposal.Dispose(FromUtf8(working), FromUtf8(trash));
  EXPECT_FALSE(fs::exists(fs::symlink_status(working))) << "the name is free when Dispose returns";
  fs::create_directories(working);  // a new repair may use it at once
  disposal.Wait();
  EXPECT_FALSE(disposal.Busy());
  EXPECT_TRUE(fs::is_empty(trash));
  EXPECT_TRUE(fs::exists(scratch / "keep/precious.txt"));
  EXPECT_TRUE(fs::is_directory(working));
  EXPECT_GE(told.load(), 2) << "busy, then idle";
}

TEST(FolderDisposalTest, WithoutATrashPlaceTheFolderIsDeletedWhereItIs) {
  ScratchDir scratch;
  const std::string working = scratch / "DwTmp";
  PlantTree(working, scratch / "");
  FolderDisposal disposal;
  disposal.Dispose(FromUtf8(working), L"");
  EXPECT_FALSE(fs::exists(fs::symlink_status(working)));
  EXPECT_FALSE(disposal.Busy());
}

TEST(FolderDisposalTest, LeftoversOfAnEarlierRunAreDeletedAndNothingElse) {
  ScratchDir scratch;
  const std::string trash = scratch / "trash";
  PlantTree(trash + "/" + kAsidePrefix + "abc123/aside", scratch / "");
  fs::create_directories(trash + "/DwTmp");
  {
    FolderDisposal disposal;
    disposal.DisposeLeftovers(FromUtf8(trash));
  }  // the destructor waits for the deleting
  EXPECT_EQ(std::distance(fs::directory_iterator(trash), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_directory(trash + "/DwTmp"));
}

TEST(RenumberPerFileFoldersTest, RowsBelowARemovedRowTakeTheirFoldersAlong) {
  ScratchDir scratch;
  const std::string working = scratch / "DwTmp";
  // Rows a, b (no folder: added after the repair), c, d; row 0 (x.odg) was removed.
  for (const char* folder : {"a.odg1", "c.odg3", "d.odg4"}) WriteBelow(working + "/" + folder + "/mark", folder);
  // A folder that already holds the name c.odg would move to is never replaced.
  WriteBelow(working + "/c.odg2/mark", "stale");
  RenumberPerFileFolders(FromUtf8(working), {L"/in/a.odg", L"/in/b.odg", L"/in/c.odg", L"/in/d.odg"}, 0);
  EXPECT_EQ(ReadText(working + "/a.odg0/mark"), "a.odg1");
  EXPECT_EQ(ReadText(working + "/c.odg2/mark"), "stale");
  EXPECT_EQ(ReadText(working + "/c.odg3/mark"), "c.odg3");
  EXPECT_EQ(ReadText(working + "/d.odg3/mark"), "d.odg4");
}

}  // namespace
