/*
 * Checks how the working folder is placed, made, emptied and removed, on real files and links. The
 * tests that touch the disk first make a ScratchDir, and the private folder named after the user's
 * id is expected inside it, with DwTmp one level below. The refusal tests plant something under
 * one of these two names, then check that the call fails, names the path and leaves the planted
 * link's target alone. The deletion tests put files outside the tree and read them back
 * afterwards.
 */
#include "salvage/working_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "salvage/salvage_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(WorkingFolderTest, LivesInThePrivateTemporaryFolder) {
  ScratchDir scratch;
  const std::string privateFolder = scratch / ("odrevo-" + std::to_string(::getuid()));
  // Asking for the path also makes the private folder, so this call has to come before the lstat
  // below.
  EXPECT_EQ(GetWorkingFolderPath(), FromUtf8(privateFolder + "/DwTmp"));
  struct stat info {};
  ASSERT_EQ(::lstat(privateFolder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The row index is appended to the bare file name, so two files both called drawing.odg in
// different source folders get folders of their own.
TEST(WorkingFolderTest, PerFileFolderIsFileNameAndRowIndex) {
  EXPECT_EQ(PerFileFolderPath(L"/t/DwTmp", L"/home/u/a/drawing.odg", 0), L"/t/DwTmp/drawing.odg0");
  EXPECT_EQ(PerFileFolderPath(L"/t/DwTmp", L"/home/u/b/drawing.odg", 12), L"/t/DwTmp/drawing.odg12");
}

// The private folder is refused when someone else could have put it there or could redirect it.
TEST(PrivateTempFolderTest, RefusesLinksFilesAndOtherOwners) {
  ScratchDir scratch;
  const std::string privateFolder = scratch / ("odrevo-" + std::to_string(::getuid()));
  // The plant functions capture the paths by reference and run in the loop, after the previous
  // case has been cleared away.
  const struct {
    const char* title;
    std::function<bool()> plant;  // false when this machine cannot set the case up
  } cases[] = {
      {"link", [&] { fs::create_directory(scratch / "elsewhere"); fs::create_directory_symlink(scratch / "elsewhere", privateFolder); return true; }},
      {"file", [&] { WriteFileText(privateFolder, "x"); return true; }},
      {"other owner", [&] { fs::create_directory(privateFolder); return ::getuid() == 0 && ::chown(privateFolder.c_str(), 65534, 65534) == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // remove_all takes a link away without touching its target, so the target folder needs its own
    // removal. A leftover under either name would make the next case's set-up fail.
    fs::remove_all(privateFolder);
    fs::remove_all(scratch / "elsewhere");
    // Giving a folder to another owner takes root, so an ordinary user skips that case.
    if (!c.plant()) continue;
    std::wstring path, error;
    EXPECT_FALSE(PrivateTempFolder(path, error));
    EXPECT_NE(error.find(FromUtf8(privateFolder)), std::wstring::npos) << ToUtf8(error);
    // An empty path is how callers of GetWorkingFolderPath learn of the refusal.
    EXPECT_EQ(GetWorkingFolderPath(), L"");
  }
}

// A private folder of one's own with loose permissions is tightened and used, whereas DwTmp with
// mode 0777 is refused further down.
TEST(PrivateTempFolderTest, OwnFolderOpenToOthersIsMadePrivate) {
  ScratchDir scratch;
  const std::string privateFolder = scratch / ("odrevo-" + std::to_string(::getuid()));
  // The mode is set in a second step because the umask would cut down whatever mode the creation
  // asks for.
  fs::create_directory(privateFolder);
  ::chmod(privateFolder.c_str(), 0777);
  std::wstring path, error;
  ASSERT_TRUE(PrivateTempFolder(path, error)) << ToUtf8(error);
  struct stat info {};
  ::lstat(privateFolder.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Links inside the tree are removed as links; what they point at is untouched.
TEST(DeleteFolderTreeTest, NeverFollowsLinks) {
  ScratchDir scratch;
  const std::string tree = scratch / "tree", outside = scratch / "outside";
  fs::create_directories(tree + "/a/b");
  fs::create_directories(outside + "/keep");
  WriteFileText(outside + "/keep/file.txt", "precious");
  WriteFileText(tree + "/a/b/file.txt", "salvaged");
  fs::create_directory_symlink(outside, tree + "/a/dirlink");
  fs::create_symlink(outside + "/keep/file.txt", tree + "/filelink");

  DeleteFolderTree(FromUtf8(tree + "/"));
  // The folder given stays and only its contents go; ClearWorkingFolder removes the folder as
  // well.
  EXPECT_TRUE(fs::exists(tree));
  EXPECT_TRUE(fs::is_empty(tree));
  EXPECT_EQ(ReadFileBytes(outside + "/keep/file.txt"), BytesOf("precious"));

  // A link given as the folder itself, with or without a trailing separator, is not followed either.
  fs::create_directory_symlink(outside, scratch / "link");
  DeleteFolderTree(FromUtf8(scratch / "link"));
  // With a trailing slash the system resolves the link even for calls such as lstat, so this form
  // needs its own check.
  DeleteFolderTree(FromUtf8(scratch / "link/"));
  EXPECT_EQ(ReadFileBytes(outside + "/keep/file.txt"), BytesOf("precious"));
}

// A hostile archive can nest folders hundreds deep; deleting them must not run out of descriptors.
TEST(DeleteFolderTreeTest, DeepTreeWithFewDescriptors) {
  ScratchDir scratch;
  int fd = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ::mkdirat(fd, "deep", 0700);
  int level = ::openat(fd, "deep", O_RDONLY | O_DIRECTORY);
  ::close(fd);
  // Each round opens the new level before closing its parent, so building the tree holds two
  // descriptors at most.
  for (int depth = 0; depth < 400; ++depth) {
    ::mkdirat(level, "d", 0700);
    const int next = ::openat(level, "d", O_RDONLY | O_DIRECTORY);
    ::close(level);
    ASSERT_GE(level = next, 0);
  }
  ::close(::openat(level, "leaf.txt", O_WRONLY | O_CREAT, 0600));
  ::close(level);

  rlimit original{};
  ::getrlimit(RLIMIT_NOFILE, &original);
  rlimit tight = original;
  // With 64 descriptors, a deletion that kept one open per level would fail long before level 400.
  // Only the soft limit is lowered, so it can be raised again without privileges.
  tight.rlim_cur = 64;
  ::setrlimit(RLIMIT_NOFILE, &tight);
  DeleteFolderTree(FromUtf8(scratch / "deep"));
  ::setrlimit(RLIMIT_NOFILE, &original);
  // The check waits until the old limit is back, so neither it nor later tests run short of
  // descriptors.
  EXPECT_TRUE(fs::is_empty(scratch / "deep"));
}

TEST(ClearWorkingFolderTest, RemovesTheFolderAfterThePreviewLetsGo) {
  ScratchDir scratch;
  RecordingSurface surface;
  const std::string folder = scratch / "DwTmp";
  ClearWorkingFolder(surface, FromUtf8(folder));
  EXPECT_TRUE(surface.calls.empty()) << "a missing folder: not even the preview call";

  fs::create_directories(folder + "/drawing.odg0/Pictures");
  WriteFileText(folder + "/drawing.odg0/Pictures/a.png", "png");
  ClearWorkingFolder(surface, FromUtf8(folder));
  // The missing folder added no call, so this one entry comes from the second clearing.
  EXPECT_EQ(surface.calls, std::vector<std::string>{"ShowPreview(,6)"});
  EXPECT_FALSE(fs::exists(folder));

  // Anything else under the folder's name (here a link) goes as itself.
  fs::create_directory(scratch / "elsewhere");
  fs::create_directory_symlink(scratch / "elsewhere", folder);
  ClearWorkingFolder(surface, FromUtf8(folder));
  // symlink_status looks at the link itself; a plain exists would follow it to the folder that is
  // meant to remain.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::exists(scratch / "elsewhere"));
}

// DwTmp inside the private folder is the program's alone: whatever else stands under its name was
// planted and is refused by name; nothing is written through it and nothing it points at is touched.
TEST(MakeWorkingFolderTest, RefusesWhatWasPlantedUnderItsName) {
  ScratchDir scratch;
  // This call also makes the private folder, which must exist before a case can plant anything in
  // it.
  const std::wstring working = GetWorkingFolderPath();
  ASSERT_FALSE(working.empty());
  const std::string dwTmp = ToUtf8(working), victim = scratch / "victim";
  const struct {
    const char* title;
    std::function<bool()> plant;  // false when this machine cannot set the case up
    const wchar_t* reason;
  } cases[] = {
      {"link to another folder", [&] { fs::create_directory_symlink(victim, dwTmp); return true; }, L" is a symbolic link"},
      {"dangling link", [&] { fs::create_directory_symlink(scratch / "nowhere", dwTmp); return true; }, L" is a symbolic link"},
      {"file", [&] { WriteFileText(dwTmp, "x"); return true; }, L" is not a folder"},
      {"open to others", [&] { fs::create_directory(dwTmp); return ::chmod(dwTmp.c_str(), 0777) == 0; }, L" may be written by other users"},
      {"other owner", [&] { fs::create_directory(dwTmp); return ::getuid() == 0 && ::chown(dwTmp.c_str(), 65534, 65534) == 0; }, L" belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(dwTmp);
    fs::remove_all(victim);
    // The victim is rebuilt for each case, so a change made in one cannot show up in the next.
    fs::create_directory(victim);
    WriteFileText(victim + "/keep.txt", "precious");
    if (!c.plant()) continue;
    std::wstring problem;
    EXPECT_FALSE(MakeWorkingFolder(working, problem));
    // rfind with position 0 matches only at the start, so the message must open with the folder's
    // path followed by the reason.
    EXPECT_EQ(problem.rfind(working + c.reason, 0), 0u) << ToUtf8(problem);
    EXPECT_EQ(problem.back(), L'.');
    // For the dangling link this shows that no folder was made at the place it points to.
    EXPECT_FALSE(fs::exists(scratch / "nowhere"));
    std::vector<std::string> inVictim;
    for (const auto& item : fs::directory_iterator(victim)) inVictim.push_back(item.path().filename());
    // The exact list catches both a lost file and one written through the link.
    EXPECT_EQ(inVictim, std::vector<std::string>{"keep.txt"});
  }
}

TEST(MakeWorkingFolderTest, MakesAPrivateFolderAndAcceptsItAgain) {
  ScratchDir scratch;
  const std::wstring working = GetWorkingFolderPath();
  std::wstring problem;
  ASSERT_TRUE(MakeWorkingFolder(working, problem)) << ToUtf8(problem);
  // The second call meets the folder left by the first, and must take it as its own instead of
  // failing because it exists.
  ASSERT_TRUE(MakeWorkingFolder(working, problem)) << ToUtf8(problem);
  struct stat info {};
  ASSERT_EQ(::lstat(ToUtf8(working).c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A refused private folder leaves no working folder, and the reason is that refusal.
TEST(MakeWorkingFolderTest, RefusedPrivateFolderIsTheReason) {
  ScratchDir scratch;
  const std::string privateFolder = scratch / ("odrevo-" + std::to_string(::getuid()));
  fs::create_directory(scratch / "elsewhere");
  fs::create_directory_symlink(scratch / "elsewhere", privateFolder);
  std::wstring problem;
  // The path passed here is empty, because the private folder is refused; the message must still
  // give that refusal and not complain of an empty path.
  EXPECT_FALSE(MakeWorkingFolder(GetWorkingFolderPath(), problem));
  EXPECT_EQ(problem, FromUtf8(privateFolder) + L" is a symbolic link; refusing to use it as the private temporary folder.");
  EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
}

}  // namespace
