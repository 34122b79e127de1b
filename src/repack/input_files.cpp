/*
 * Reduces a path to the device and inode of the regular file it leads to, following symbolic
 * links, so different spellings and hard links of one file compare equal.
 */
#include "repack/input_files.h"

#include <sys/stat.h>

#include "archive/wide_text.h"

namespace {

bool RegularFileIdentity(const std::wstring& path, std::pair<dev_t, ino_t>& identity) {
  struct stat info {};
  if (::stat(ToFsPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  identity = {info.st_dev, info.st_ino};
  return true;
}

}  // namespace

void InputFiles::Add(const std::wstring& path) {
  std::pair<dev_t, ino_t> identity;
  if (RegularFileIdentity(path, identity)) files_.insert(identity);
}

bool InputFiles::Holds(const std::wstring& path) const {
  std::pair<dev_t, ino_t> identity;
  // With nothing added, no system call is made.
  return !files_.empty() && RegularFileIdentity(path, identity) && files_.count(identity) != 0;
}
