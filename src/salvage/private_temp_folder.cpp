// The private per-user temporary folder: other users can neither read what is salvaged there nor plant
// a link or a file under a name the program will use.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "archive/wide_text.h"
#include "salvage/own_folder.h"
#include "salvage/working_folder.h"

std::wstring PrivateTempFolderPath() {
  const char* base = std::getenv("TMPDIR");
  std::string folder = base && *base ? base : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/odrevo-" + std::to_string(::getuid());
  return FromUtf8(folder);
}

bool PrivateTempFolder(std::wstring& path, std::wstring& error) {
  path = PrivateTempFolderPath();
  const UniqueFd opened = OpenOwnFolder(path, 0700, L"the private temporary folder", error);
  if (!opened.valid()) return false;
  // A folder we own but left readable by others (created by hand, say) is made private again.
  struct stat info {};
  if (::fstat(opened.get(), &info) == 0 && (info.st_mode & 077) != 0) ::fchmod(opened.get(), 0700);
  return true;
}
