/*
 * Names, makes, renumbers and clears the folders that hold repair results. Per-file folders are
 * found by name alone, built from the row's file name and index, so a change of index has to be
 * followed by a rename on disk. Checks on an existing folder depend on where it lies: strict below
 * the private temporary folder, lighter elsewhere.
 */
#include "salvage/working_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "archive/wide_text.h"
#include "salvage/job_surface.h"
#include "salvage/own_folder.h"

namespace {

// Compares the text of the paths, without resolving links. The separator test keeps a sibling
// whose name merely starts the same from matching, and the private folder itself does not count as
// inside.
bool InsidePrivateTempFolder(const std::wstring& folder) {
  std::wstring privateFolder, ignored;
  return PrivateTempFolder(privateFolder, ignored) && folder.size() > privateFolder.size() &&
         folder.compare(0, privateFolder.size(), privateFolder) == 0 && folder[privateFolder.size()] == L'/';
}

// The path with every link and ".." resolved; empty when it does not exist.
std::string ResolvedPath(const std::wstring& path) {
  char* resolved = path.empty() ? nullptr : ::realpath(ToFsPath(path).c_str(), nullptr);
  if (!resolved) return {};
  std::string text = resolved;
  std::free(resolved);
  return text;
}

// Expects resolved paths. "/a/bc" is not below "/a/b": the character after the prefix must be a
// slash. An empty path, meaning one that did not resolve, matches nothing.
bool IsSameOrBelow(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

bool IsInsideTransientFolders(const std::wstring& folder, const std::wstring& workingFolder) {
  const std::string resolved = ResolvedPath(folder);
  return IsSameOrBelow(resolved, ResolvedPath(workingFolder)) ||
         IsSameOrBelow(resolved, ResolvedPath(PrivateTempFolderPath()));
}

std::wstring GetWorkingFolderPath() {
  std::wstring folder, error;
  if (!PrivateTempFolder(folder, error)) return {};
  return folder + L"/DwTmp";
}

std::wstring PerFileFolderPath(const std::wstring& workingFolder, const std::wstring& rowText, int row) {
  return JoinPath(workingFolder, FileNameOf(rowText) + std::to_wstring(row));
}

void RenumberPerFileFolders(const std::wstring& workingFolder, const std::vector<std::wstring>& rowTexts, int removed) {
  if (workingFolder.empty()) return;
  // Ascending order matters when rows share a file name: with row 1 removed, x2 becomes x1 first,
  // which frees the name x2 for x3.
  for (int row = std::max(removed, 0); row < static_cast<int>(rowTexts.size()); ++row) {
    const std::wstring& text = rowTexts[static_cast<std::size_t>(row)];
    const std::string from = ToFsPath(PerFileFolderPath(workingFolder, text, row + 1));
    const std::string to = ToFsPath(PerFileFolderPath(workingFolder, text, row));
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) continue;
    // A file system without the no-replace flag: the same check, one step apart.
    struct stat info {};
    // errno is tested before lstat can overwrite it; after lstat, ENOENT confirms that the target
    // name is free. Any other failure, such as a missing source, leaves the row as it is.
    if ((errno == EINVAL || errno == ENOSYS) && ::lstat(to.c_str(), &info) != 0 && errno == ENOENT)
      ::rename(from.c_str(), to.c_str());
  }
}

void ClearWorkingFolder(WorkbenchSurface& workbench, const std::wstring& folder) {
  if (folder.empty()) return;
  const std::string fsFolder = ToFsPath(folder);
  struct stat info {};
  // lstat sees a link itself, so even one whose target is gone is found and removed.
  if (::lstat(fsFolder.c_str(), &info) != 0) return;
  workbench.ShowPreview(L"", kPreviewRelease);
  if (S_ISDIR(info.st_mode)) {
    DeleteFolderTree(folder);
    ::rmdir(fsFolder.c_str());
  } else {
    // Anything else under the working folder's name (a link, a file) would redirect the next
    // repair's writes; it goes as itself.
    ::unlink(fsFolder.c_str());
  }
}

bool MakeWorkingFolder(const std::wstring& folder, std::wstring& problem) {
  if (folder.empty()) {
    std::wstring ignored;
    // Asked again only for the reason of the refusal; if the folder is accepted this time there is
    // none, so a general sentence is given.
    if (PrivateTempFolder(ignored, problem)) problem = L"there is no working folder";
    return false;
  }
  if (!InsidePrivateTempFolder(folder)) {
    const std::string fsFolder = ToFsPath(folder);
    ::mkdir(fsFolder.c_str(), 0700);  // an existing one is fine
    struct stat info {};
    // The result of mkdir is not needed, as stat decides: it follows links, so a link to a folder
    // passes, while a file gives ENOTDIR.
    const int error = ::stat(fsFolder.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (error == 0) return true;
    problem = folder + L": " + SystemErrorText(error);
    return false;
  }
  const UniqueFd opened = OpenOwnFolder(folder, 0700, L"the working folder", problem);
  if (!opened.valid()) return false;
  struct stat info {};
  // Asks the open descriptor rather than the path, so the mode is that of the folder just opened.
  // 022 covers group and other write: 0755 passes, 0775 is refused.
  if (::fstat(opened.get(), &info) != 0 || (info.st_mode & 022) != 0) {
    problem = folder + L" may be written by other users; refusing to use it as the working folder.";
    return false;
  }
  return true;
}
