/*
 * Walks the arguments with an explicit stack of folder levels instead of recursion, so the walk
 * can pause after each file and resume on the next call. The top level is the folder being read; a
 * finished one is popped and its parent goes on at its next name. A folder that cannot be read is
 * handed out as an item with its problem set, and the walk continues after it.
 */
#include "drawing_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "archive/wide_text.h"
#include "cli_paths.h"
#include "document_files.h"

namespace {

bool IsFolderFollowingLinks(const std::wstring& path) {
  struct stat info {};
  return ::stat(ToFsPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The name a folder argument's mirror takes: the folder's own name, as `cp -r` would give it.
std::wstring MirrorName(const std::wstring& folder) {
  // Resolving first gives arguments such as "." or a link the real folder's name; "root" stands in
  // when no name is left.
  char resolved[PATH_MAX];
  if (!::realpath(ToFsPath(folder).c_str(), resolved)) return FileNameOf(folder);
  const std::wstring name = FileNameOf(FromUtf8(resolved));
  return name.empty() ? L"root" : name;
}

std::wstring Below(const std::wstring& folder, const std::wstring& name) {
  return folder.empty() ? name : JoinPath(folder, name);
}

}  // namespace

DrawingWalk::DrawingWalk(std::vector<std::wstring> arguments, bool recursive, const std::wstring& saveFolder)
    : arguments_(std::move(arguments)), recursive_(recursive) {
  // Device and inode identify the folder however its path is spelled. One that does not exist yet
  // is not recorded.
  struct stat info {};
  if (recursive_ && !saveFolder.empty() && ::stat(ToFsPath(saveFolder).c_str(), &info) == 0) {
    hasSaveFolder_ = true;
    saveFolderDevice_ = info.st_dev;
    saveFolderInode_ = info.st_ino;
  }
}

// Lists and closes the folder before anything below it is visited, so open handles do not add up
// with depth. On failure no level is pushed.
bool DrawingWalk::Enter(const std::wstring& path, const std::wstring& shown, const std::wstring& mirror,
                        WalkedFile& failure) {
  DIR* folder = ::opendir(ToFsPath(path).c_str());
  if (!folder) {
    failure = {path, shown, mirror, SystemErrorText(errno)};
    return false;
  }
  Level level{path, shown, mirror, {}, 0};
  // readdir returns null both at the end and on an error; only errno tells them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") level.names.push_back(name);
  }
  // Saved now because closedir may change errno.
  const int readError = errno;
  ::closedir(folder);
  if (readError != 0) {
    failure = {path, shown, mirror, SystemErrorText(readError)};
    return false;
  }
  std::sort(level.names.begin(), level.names.end());
  levels_.push_back(std::move(level));
  return true;
}

bool DrawingWalk::NextBelow(WalkedFile& file) {
  while (!levels_.empty()) {
    Level& level = levels_.back();
    if (level.next == level.names.size()) {
      levels_.pop_back();
      continue;
    }
    // Advancing before the descent makes the walk resume behind this name, whether or not the
    // folder could be entered.
    const std::wstring name = FromUtf8(level.names[level.next++]);
    const std::wstring path = JoinPath(level.path, name);
    struct stat info {};
    // lstat does not follow links, so a link matches neither branch below.
    if (::lstat(ToFsPath(path).c_str(), &info) != 0) continue;  // gone since the folder was listed
    const std::wstring shown = JoinPath(level.shown, name);
    const bool isSaveFolder =
        hasSaveFolder_ && info.st_dev == saveFolderDevice_ && info.st_ino == saveFolderInode_;
    if (S_ISDIR(info.st_mode) && !isSaveFolder) {
      // `level` may move when the stack grows, so its fields are read before.
      const std::wstring mirror = Below(level.mirror, name);
      if (!Enter(path, shown, mirror, file)) return true;
    } else if (S_ISREG(info.st_mode) && IsRepairableFileName(name)) {
      file = {path, shown, level.mirror, {}};
      return true;
    }
  }
  return false;
}

bool DrawingWalk::Next(WalkedFile& file) {
  for (;;) {
    if (NextBelow(file)) return true;
    if (nextArgument_ == arguments_.size()) return false;
    const std::wstring& argument = arguments_[nextArgument_++];
    const std::wstring path = AbsolutePath(argument);
    // A named file is passed on without the extension test, which applies only to files found in
    // folders.
    if (!recursive_ || !IsFolderFollowingLinks(path)) {
      file = {path, argument, L"", {}};
      return true;
    }
    const std::wstring mirror = topFolders_.Claim(L"", MirrorName(path));
    if (!Enter(path, argument, mirror, file)) return true;
  }
}
