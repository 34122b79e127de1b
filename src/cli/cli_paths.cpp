#include "cli_paths.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/wide_text.h"
#include "console_text.h"
#include "salvage/working_folder.h"

std::wstring AbsolutePath(const std::wstring& path) {
  if (!path.empty() && path[0] == L'/') return path;
  std::string cwd(4096, '\0');
  if (!::getcwd(cwd.data(), cwd.size())) return path;
  return JoinPath(FromUtf8(cwd.c_str()), path);
}

bool MakeOwnWorkingFolder(std::wstring& path, std::wstring& problem) {
  std::wstring temp;
  if (!PrivateTempFolder(temp, problem)) return false;
  std::string pattern = ToFsPath(temp) + "/cli-XXXXXX";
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

bool AcceptOutputFolder(const std::wstring& destination) {
  if (destination.empty()) return true;
  if (!IsFolder(destination)) {
    Complain(destination + L" is not an existing folder.");
    return false;
  }
  if (IsInsideTransientFolders(destination, L"")) {
    Complain(destination + L" lies in Odrevo's temporary working place, which is emptied; choose a folder of your own.");
    return false;
  }
  return true;
}
