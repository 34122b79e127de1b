/*
 * Makes a folder when it is missing, opens it without following a link at its last component, and
 * checks type and owner on the opened descriptor, so the folder that was checked is the very one
 * handed back.
 */
#include "salvage/own_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "archive/wide_text.h"

std::wstring ForeignFolderReason(const std::wstring& path, const struct stat& info, const std::wstring& use) {
  const std::wstring refusal = L"; refusing to use it as " + use + L".";
  if (S_ISLNK(info.st_mode)) return path + L" is a symbolic link" + refusal;
  if (!S_ISDIR(info.st_mode)) return path + L" is not a folder" + refusal;
  if (info.st_uid != ::getuid()) return path + L" belongs to another user" + refusal;
  return {};
}

UniqueFd OpenOwnFolder(const std::wstring& path, unsigned mode, const std::wstring& use, std::wstring& problem) {
  const std::string fsPath = ToFsPath(path);
  problem.clear();
  // EEXIST is let through, because whatever already holds the name is judged below.
  if (::mkdir(fsPath.c_str(), mode) != 0 && errno != EEXIST) {
    problem = path + L": " + SystemErrorText(errno);
    return UniqueFd();
  }
  UniqueFd folder(::open(fsPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Kept because the fstat or lstat below may overwrite errno, while this reason is still needed
  // if the path passes the checks yet could not be opened.
  const int openError = errno;
  // A link or a file under the name makes the open fail; lstat then tells which it was.
  struct stat info {};
  const bool described = folder.valid() ? ::fstat(folder.get(), &info) == 0 : ::lstat(fsPath.c_str(), &info) == 0;
  if (!described) {
    problem = path + L": " + SystemErrorText(errno);
    return UniqueFd();
  }
  problem = ForeignFolderReason(path, info, use);
  if (problem.empty() && !folder.valid()) problem = path + L": " + SystemErrorText(openError);
  if (!problem.empty()) return UniqueFd();
  return folder;
}
