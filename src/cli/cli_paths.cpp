/*
 * Resolves paths, makes and removes the run's own working folder, and decides whether an output
 * folder can be used. AcceptOutputFolder ties the helpers together: it judges the place where a
 * missing folder would go, makes the folder, then judges the result. Its helpers print the reason
 * for a refusal themselves.
 */
#include "cli_paths.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "archive/wide_text.h"
#include "console_text.h"
#include "salvage/working_folder.h"

std::wstring AbsolutePath(const std::wstring& path) {
  if (!path.empty() && path[0] == L'/') return path;
  std::string cwd(4096, '\0');
  // When the current folder cannot be read, or its path does not fit the buffer, the path is
  // returned still relative.
  if (!::getcwd(cwd.data(), cwd.size())) return path;
  return JoinPath(FromUtf8(cwd.c_str()), path);
}

bool MakeOwnWorkingFolder(std::wstring& path, std::wstring& problem) {
  std::wstring temp;
  if (!PrivateTempFolder(temp, problem)) return false;
  std::string pattern = ToFsPath(temp) + "/cli-XXXXXX";
  // mkdtemp writes the unique name over the six X's in pattern itself, which is why pattern is
  // passed as writable data and read back afterwards.
  if (!::mkdtemp(pattern.data())) {
    problem = temp + L": " + SystemErrorText(errno);
    return false;
  }
  path = FromUtf8(pattern);
  return true;
}

void RemoveOwnWorkingFolder(const std::wstring& path) {
  DeleteFolderTree(path);
  ::rmdir(ToFsPath(path).c_str());
}

bool IsFolder(const std::wstring& path) {
  struct stat info {};
  return ::stat(ToFsPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// The nearest folder at or above `path` that exists ("" when none does).
std::wstring NearestExistingFolder(std::wstring path) {
  while (!path.empty()) {
    if (IsFolder(path)) return path;
    const auto cut = path.find_last_of(L'/');
    if (cut == std::wstring::npos) return {};
    // Cuts one component at a time: "/a/b" becomes "/a", then "/". The root keeps its slash and is
    // decided on the next line, as cutting it again would loop forever.
    path.erase(cut == 0 ? 1 : cut);
    if (path == L"/") return IsFolder(path) ? path : std::wstring();
  }
  return {};
}

bool IsInTemporaryWorkingPlace(const std::wstring& destination) {
  if (!IsInsideTransientFolders(destination, L"")) return false;
  Complain(destination + L" lies in Odrevo's temporary working place, which is emptied; choose a folder of your own.");
  return true;
}

// Makes `folder` and the folders above it that are missing, as `unzip -d` does, and says so.
bool MakeMissingFolder(const std::wstring& folder) {
  std::error_code error;
  std::filesystem::create_directories(ToFsPath(folder), error);
  // The second test covers a call that reports no error although the path is still not a folder.
  if (error || !IsFolder(folder)) {
    Complain(folder + L" is not an existing folder and cannot be made: " +
             FromUtf8(error ? error.message() : std::string("a file stands in its way")));
    return false;
  }
  Complain(L"made the folder " + folder + L".");
  return true;
}

}  // namespace

bool AcceptOutputFolder(const std::wstring& destination) {
  if (destination.empty()) return true;
  if (!IsFolder(destination)) {
    // A folder to be made is judged by the folder it would be made in, before anything is made.
    const std::wstring above = NearestExistingFolder(destination);
    // An empty result, as for a missing relative "out", cannot be judged yet; the check at the end
    // covers it once the folder exists.
    if (!above.empty() && IsInTemporaryWorkingPlace(above)) return false;
    if (!MakeMissingFolder(destination)) return false;
  }
  return !IsInTemporaryWorkingPlace(destination);
}
