// Folder trees are deleted through descriptors opened with O_NOFOLLOW, so a symbolic link inside the
// tree (or planted while it is being deleted) is removed as a link and what it points at is never
// touched. Only two descriptors are open at any depth, so a deep tree from a hostile archive cannot
// exhaust the descriptor table.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/wide_text.h"
#include "salvage/working_folder.h"

namespace {

std::vector<std::string> ChildNames(int folderFd) {
  std::vector<std::string> names;
  const int listFd = ::dup(folderFd);
  if (listFd < 0) return names;
  DIR* listing = ::fdopendir(listFd);
  if (!listing) {
    ::close(listFd);
    return names;
  }
  ::rewinddir(listing);
  while (const dirent* child = ::readdir(listing)) {
    if (std::strcmp(child->d_name, ".") != 0 && std::strcmp(child->d_name, "..") != 0) names.emplace_back(child->d_name);
  }
  ::closedir(listing);
  return names;
}

// Deletes the children of the folder open as `folderFd`. The descriptor is closed while a subfolder is
// being emptied and reopened through the subfolder's "..", so `folderFd` may change (or become -1).
void DeleteChildren(int& folderFd) {
  for (const std::string& name : ChildNames(folderFd)) {
    if (folderFd < 0) return;
    if (::unlinkat(folderFd, name.c_str(), 0) == 0) continue;  // a file or a link, never followed
    int child = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    ::close(folderFd);
    DeleteChildren(child);
    folderFd = child < 0 ? -1 : ::openat(child, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (child >= 0) ::close(child);
    if (folderFd >= 0) ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

void DeleteFolderTree(const std::wstring& folder) {
  // A trailing separator would make open() follow a link in the last component.
  std::string path = ToFsPath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  int folderFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) return;
  DeleteChildren(folderFd);
  if (folderFd >= 0) ::close(folderFd);
}
