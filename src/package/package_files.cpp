/*
 * Walks a folder with readdir, converts between wide paths and part names, and reads or writes
 * whole files through descriptors. Failures come back as false or, in the walk, through the
 * visitor. WriteNewFile makes no folders, so MakePartFolders has to run first for a part in a new
 * subfolder.
 */
#include "package/package_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "archive/wide_text.h"
#include "package/file_io.h"

namespace {

enum class Kind { File, Folder, Other };

// Some file systems leave d_type unknown, and only then is the entry looked up. The lookup does
// not follow links, so a link counts as Other on either route.
Kind KindOf(int folderFd, const dirent& entry) {
  if (entry.d_type == DT_REG) return Kind::File;
  if (entry.d_type == DT_DIR) return Kind::Folder;
  if (entry.d_type != DT_UNKNOWN) return Kind::Other;
  struct stat st;
  if (fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

}  // namespace

void WalkFolderFiles(const std::wstring& folder, const FolderVisitor& visitor) {
  DIR* dir = opendir(ToFsPath(folder).c_str());
  if (!dir) {
    if (visitor.unlistable) visitor.unlistable(folder, errno);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const Kind kind = KindOf(dirfd(dir), *entry);
    if (kind == Kind::Other) continue;
    const std::wstring path = folder + L"/" + FromUtf8(name);
    if (kind == Kind::File)
      visitor.file(path);
    else
      WalkFolderFiles(path, visitor);
  }
  closedir(dir);
}

std::vector<std::string> ListPackageParts(const std::wstring& folder) {
  std::vector<std::string> parts;
  WalkFolderFiles(folder, {[&](const std::wstring& path) { parts.push_back(PartNameOfPath(folder, path)); }, {}});
  return parts;
}

std::string PartNameOfPath(const std::wstring& folder, std::wstring_view path) {
  // With folder "/a/b" (4 characters), "/a/b/Pictures/x.png" is cut at 5, giving "Pictures/x.png".
  // The min keeps substr from throwing when the path is no longer than the folder.
  return ToUtf8(path.substr(std::min(path.size(), folder.size() + 1)));
}

std::wstring PartPath(const std::wstring& folder, std::string_view part) {
  return JoinPath(folder, FromUtf8(part));
}

bool PathExists(const std::wstring& path) {
  struct stat st;
  return lstat(ToFsPath(path).c_str(), &st) == 0;
}

bool MakePartFolders(const std::wstring& folder, std::string_view part) {
  // For "a/b/c.xml" this makes "a", then "a/b"; the last piece has no slash after it and is left
  // to the writer.
  for (std::size_t slash = part.find('/'); slash != std::string_view::npos; slash = part.find('/', slash + 1)) {
    const std::string path = ToFsPath(PartPath(folder, part.substr(0, slash)));
    if (mkdir(path.c_str(), 0777) == 0) continue;
    struct stat st;
    if (errno != EEXIST || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

bool WriteNewFile(const std::wstring& path, std::string_view bytes) {
  UniqueFd fd(open(ToFsPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return false;
  const bool written = WriteAll(fd.get(), bytes.data(), bytes.size());
  // Close stands first so that it runs even after a failed write; an error reported only at
  // closing also counts as failure.
  return fd.Close() && written;
}

bool ReplaceFileContents(const std::wstring& path, std::string_view bytes) {
  PendingFile pending(path);
  return pending.valid() && WriteAll(pending.fd(), bytes.data(), bytes.size()) && pending.Commit();
}

bool ReadSmallFile(const std::wstring& path, std::size_t limit, std::string& bytes) {
  const UniqueFd fd = OpenForReading(path);
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0) return false;
  // Room for the file as it is (one byte more shows it grew), not for the limit: a cleared 8 MiB for
  // every manifest cost more than reading it.
  bytes.assign(std::min(limit, static_cast<std::size_t>(std::max<off_t>(info.st_size, 0))) + 1, '\0');
  const long long got = ReadAt(fd.get(), bytes.data(), bytes.size(), 0);
  // With a limit of 100, a 40-byte file gets a 41-byte buffer: reading 40 passes, reading 41 means
  // it grew. A 150-byte file fills all 101 bytes and fails. After a failure the contents of bytes
  // are not usable.
  if (got < 0 || static_cast<std::size_t>(got) >= bytes.size()) return false;
  bytes.resize(static_cast<std::size_t>(got));
  return true;
}
