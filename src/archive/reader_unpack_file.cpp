// Unpacking the selected item into a named file, a caller's descriptor, or (for a folder item) a folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "archive/reader_internal.h"

namespace reader {
namespace {

constexpr std::uint32_t kFolderAttribute = 0x10;
constexpr std::uint32_t kReadOnlyAttribute = 0x01;

// The target descriptor, closed on destruction when the reader opened it.
struct Target {
  Target() = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target() {
    if (owned && fd >= 0) close(fd);
  }
  int fd = -1;
  bool owned = false;
};

std::int32_t OpenTargetFile(const void* name, bool wide, Target& target) {
  std::string path;
  if (const std::int32_t rc = FsPathOfTarget(name, wide, path); rc != AR_OK) return rc;
  if (!CreateFolders(path, false)) return AR_ERR_OPEN;
  target.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (target.fd < 0) return AR_ERR_OPEN;
  target.owned = true;
  return AR_OK;
}

std::int32_t MakeFolderItem(const void* name, bool wide) {
  std::string path;
  if (const std::int32_t rc = FsPathOfTarget(name, wide, path); rc != AR_OK) return rc;
  return CreateFolders(path, true) ? AR_OK : AR_ERR_OPEN;
}

bool WriteAll(int fd, const unsigned char* data, std::uint32_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, data, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    count -= static_cast<std::uint32_t>(written);
  }
  return true;
}

std::int32_t CopyItemTo(ArchiveReaderState& reader, int fd) {
  if (!reader.output) {
    reader.output.reset(new (std::nothrow) unsigned char[kPieceSize]);
    if (!reader.output) return AR_ERR_MEMORY;
  }
  reader.lastResult = AR_OK;
  for (;;) {
    const std::uint32_t produced = ReadItem(reader, reader.output.get(), kPieceSize);
    if (reader.lastResult != AR_OK) return reader.lastResult;
    if (produced == 0) break;
    if (!WriteAll(fd, reader.output.get(), produced)) return AR_ERR_WRITE;
  }
  // A stream that ends before its promised size leaves a short file, which must not pass for a whole one.
  return reader.reading->uncompressedLeft > 0 ? AR_ERR_DATA : AR_OK;
}

// Permissions are the only attribute Linux has a place for: read-only takes away every write bit.
bool ApplyAttributes(int fd, std::uint32_t attributes) {
  if (!(attributes & kReadOnlyAttribute)) return true;
  struct stat info;
  return fstat(fd, &info) == 0 && fchmod(fd, info.st_mode & 07555) == 0;
}

std::int32_t UnpackFileItem(ArchiveReaderState& reader, const void* where, const ArchiveEntry& entry,
                            std::uint32_t flags) {
  Target target;
  if (flags == AR_TO_HANDLE) {
    target.fd = static_cast<int>(reinterpret_cast<std::intptr_t>(where));
  } else if (const std::int32_t rc = OpenTargetFile(where, (flags & AR_WIDE_NAMES) != 0, target); rc != AR_OK) {
    return rc;
  }
  if (const std::int32_t rc = OpenItem(reader, entry); rc != AR_OK) return rc;
  if (const std::int32_t rc = CopyItemTo(reader, target.fd); rc != AR_OK) return rc;
  // The data is complete at this point; times that cannot be set do not make it less so.
  ApplyFileTimes(target.fd, entry);
  if (!target.owned) return AR_OK;
  if (!ApplyAttributes(target.fd, entry.attributes)) return AR_ERR_WRITE;
  const int fd = target.fd;
  target.fd = -1;
  // Some file systems report a failed write only when the file is closed.
  return close(fd) == 0 ? AR_OK : AR_ERR_WRITE;
}

}  // namespace

std::int32_t UnpackIntoFile(ArchiveReader reader, const void* target, ArchiveEntry* entry, std::uint32_t flags) {
  if (!reader || reader->currentItem < 0 || !entry) return AR_ERR_HANDLE;
  std::int32_t rc = AR_OK;
  if (!(entry->attributes & kFolderAttribute))
    rc = UnpackFileItem(*reader, target, *entry, flags);
  else if (flags & AR_MAKE_FOLDERS)
    rc = MakeFolderItem(target, (flags & AR_WIDE_NAMES) != 0);
  const int error = errno;
  DropItem(*reader);
  errno = error;
  return reader->lastResult = rc;
}

}  // namespace reader
