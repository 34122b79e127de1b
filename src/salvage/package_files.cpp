/*
 * Lists, creates, reads and replaces the files of an unpacked package folder. Part names are
 * Latin-1 text relative to that folder, with '/' between components, and are joined to it when a
 * path is needed. Reading a file and creating a new one refuse a link as the last path component.
 * Failures come back as false, or as a shorter list, without a message.
 */
#include "salvage/package_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "archive/wide_text.h"

namespace {

// Regular files and real folders only: a link is never followed out of the package.
enum class Kind { File, Folder, Other };

Kind KindOf(int folderFd, const dirent& entry) {
  if (entry.d_type == DT_REG) return Kind::File;
  if (entry.d_type == DT_DIR) return Kind::Folder;
  // Some file systems report no type in the directory entry; only then is the extra stat call
  // made, on the entry itself and not on a link's target.
  if (entry.d_type != DT_UNKNOWN) return Kind::Other;
  struct stat st;
  if (fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

void ListParts(const std::string& fsFolder, const std::string& prefix, std::vector<std::string>& parts) {
  DIR* dir = opendir(fsFolder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string part;
    // A name with no Latin-1 form is skipped, and for a folder so is everything beneath it. The
    // descent below uses the name's own bytes, not the converted ones.
    if (!ToLatin1(FromUtf8(name), part)) continue;
    part.insert(0, prefix);
    const Kind kind = KindOf(dirfd(dir), *entry);
    if (kind == Kind::File) parts.push_back(std::move(part));
    if (kind == Kind::Folder) ListParts(fsFolder + "/" + std::string(name), part + "/", parts);
  }
  closedir(dir);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteThenClose(int fd, std::string_view bytes) {
  const bool written = WriteAll(fd, bytes);
  // close comes first in the expression so that the descriptor is released even after a failed
  // write; an error from close also counts as failure.
  return close(fd) == 0 && written;
}

}  // namespace

std::vector<std::string> ListPackageParts(const std::wstring& folder) {
  std::vector<std::string> parts;
  ListParts(ToFsPath(folder), "", parts);
  return parts;
}

std::wstring PartPath(const std::wstring& folder, std::string_view part) {
  return JoinPath(folder, FromLatin1(part));
}

bool PathExists(const std::wstring& path) {
  struct stat st;
  return lstat(ToFsPath(path).c_str(), &st) == 0;
}

bool MakePartFolders(const std::wstring& folder, std::string_view part) {
  std::string fsPath = ToFsPath(folder);
  // For "a/b/c.xml" this makes "a", then "a/b"; the last component is the file's own name and is
  // not created.
  for (std::size_t slash = part.find('/'); slash != std::string_view::npos; slash = part.find('/', slash + 1)) {
    const std::string_view component = part.substr(0, slash);
    if (component.empty() || component.back() == '/') continue;
    const std::string path = ToFsPath(PartPath(folder, component));
    if (mkdir(path.c_str(), 0777) == 0) continue;
    struct stat st;
    if (errno != EEXIST || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

bool WriteNewFile(const std::wstring& path, std::string_view bytes) {
  const int fd = open(ToFsPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  return WriteThenClose(fd, bytes);
}

bool ReplaceFileContents(const std::wstring& path, std::string_view bytes) {
  const std::string target = ToFsPath(path);
  // The temporary file lies beside the target, so rename stays within one file system and readers
  // see either the old contents or the new.
  std::string temporary = target + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // mkstemp creates the file with access for its owner only.
  fchmod(fd, 0644);
  if (!WriteThenClose(fd, bytes) || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool ReadSmallFile(const std::wstring& path, std::size_t limit, std::string& bytes) {
  const int fd = open(ToFsPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // One byte more than the limit is asked for, so an oversized file shows itself: with a limit of
  // 10, a file of 11 bytes or more gives 11 and the result is false.
  bytes.assign(limit + 1, '\0');
  std::size_t have = 0;
  bool failed = false;
  while (have < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(have);
  if (failed) return false;
  return have <= limit;
}
