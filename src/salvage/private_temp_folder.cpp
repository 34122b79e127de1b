// The private per-user temporary folder: other users can neither read what is salvaged there nor plant
// a link or a file under a name the program will use.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "archive/wide_text.h"
#include "salvage/working_folder.h"

bool PrivateTempFolder(std::wstring& path, std::wstring& error) {
  const char* base = std::getenv("TMPDIR");
  std::string folder = base && *base ? base : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/odrevo-" + std::to_string(::getuid());
  path = FromUtf8(folder);
  error.clear();

  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = path + L": " + SystemErrorText(errno);
    return false;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    error = path + L": " + SystemErrorText(errno);
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    error = path + L" is a symbolic link; refusing to use it as the private temporary folder.";
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = path + L" is not a folder; refusing to use it as the private temporary folder.";
    return false;
  }
  if (info.st_uid != ::getuid()) {
    error = path + L" belongs to another user; refusing to use it as the private temporary folder.";
    return false;
  }
  // A folder we own but left readable by others (created by hand, say) is made private again.
  if ((info.st_mode & 077) != 0) ::chmod(folder.c_str(), 0700);
  return true;
}
