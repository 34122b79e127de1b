// Sources of entry data: a named file, a caller's descriptor, a memory block, or none (folder entries).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/wide_text.h"
#include "archive/writer_internal.h"

namespace {

struct FileFacts {
  unsigned mode = 0;
  std::uint64_t size = 0;
  std::int64_t lastWrite = 0;
  std::int64_t lastAccess = 0;
  std::int64_t creation = 0;
};

// statx gives the birth time where the file system keeps one; the last-write time stands in otherwise.
bool ReadFacts(int fd, FileFacts& facts) {
  struct statx info {};
  // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so a rename of the
  // file in the meantime cannot switch the answer to another file.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) == 0) {
    facts.mode = info.stx_mode;
    facts.size = info.stx_size;
    facts.lastWrite = info.stx_mtime.tv_sec;
    facts.lastAccess = info.stx_atime.tv_sec;
    facts.creation = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    return true;
  }
  // ENOSYS means the kernel has no statx, and fstat takes over without a birth time. Other errors
  // are real failures and leave errno for the caller.
  if (errno != ENOSYS) return false;
  struct stat plain {};
  if (fstat(fd, &plain) != 0) return false;
  facts.mode = plain.st_mode;
  facts.size = static_cast<std::uint64_t>(plain.st_size);
  facts.lastWrite = plain.st_mtime;
  facts.lastAccess = plain.st_atime;
  facts.creation = plain.st_mtime;
  return true;
}

// For data with no file facts behind it: fixed attributes, the current time, and a size that may
// be kUnknownSize.
void AttachStreamFacts(WriterSource& source, std::uint32_t size) {
  source.attributes = kStreamAttributes;
  source.size = size;
  source.times = TimesOfNow();
}

// The error comes in by value and is set again before the release, which closes the descriptor
// only if the source owns it.
std::int32_t FailOpen(WriterSource& source, int error) {
  errno = error;
  ReleaseSource(source);
  return AW_ERR_OPEN;
}

std::int32_t AttachDescriptor(WriterSource& source, std::uint32_t length, std::string_view fileName) {
  FileFacts facts;
  if (!ReadFacts(source.fd, facts)) return FailOpen(source, errno);
  // A folder has no data to pack; folder entries are added with AW_FOLDER.
  if (S_ISDIR(facts.mode)) return FailOpen(source, EISDIR);
  // Pipes and devices report no usable size, so the caller's length is taken, with 0 meaning
  // unknown. For a regular file that length is ignored and the file's own size counts.
  if (!S_ISREG(facts.mode)) {
    AttachStreamFacts(source, length != 0 ? length : kUnknownSize);
    return AW_OK;
  }
  // Sizes are 32-bit in the archive: a larger file cannot be stored without wrapping.
  if (facts.size > 0xFFFFFFFEull) return FailOpen(source, EFBIG);
  // Reading starts at the first byte wherever the descriptor stood; for a caller's descriptor this
  // moves the caller's own position too.
  if (lseek(source.fd, 0, SEEK_SET) != 0) return FailOpen(source, errno);
  source.attributes = ExternalAttributesOf(facts.mode, fileName);
  source.size = static_cast<std::uint32_t>(facts.size);
  source.times = TimesOfFile(facts.lastWrite, facts.lastAccess, facts.creation);
  return AW_OK;
}

std::int32_t AttachFile(WriterSource& source, const wchar_t* name) {
  if (!name) return AW_ERR_ARGS;
  const std::string path = ToFsPath(name);
  source.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source.fd < 0) return AW_ERR_OPEN;
  // Ownership is set before the descriptor is examined, so that a failure in AttachDescriptor
  // closes the file just opened.
  source.ownsFd = true;
  // Only the last path component decides the hidden attribute: "/a/.x" gives ".x", which counts as
  // hidden.
  const auto slash = path.rfind('/');
  return AttachDescriptor(source, 0, slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Combines DOS attributes in the low byte with Unix type and owner permissions in the high half. A
// regular file of mode 0644 gives 0x80000000 + 0x01000000 + 0x00800000 + 0x20 = 0x81800020; group
// and other permissions are not carried over.
std::uint32_t ExternalAttributesOf(unsigned mode, std::string_view fileName) {
  constexpr std::uint32_t kReadOnly = 0x01, kHidden = 0x02, kFolder = 0x10, kArchive = 0x20;
  constexpr std::uint32_t kUnixFolder = 0x40000000, kUnixFile = 0x80000000;
  constexpr std::uint32_t kOwnerRead = 0x01000000, kOwnerWrite = 0x00800000, kOwnerExecute = 0x00400000;
  const bool readOnly = (mode & S_IWUSR) == 0;
  const bool folder = S_ISDIR(mode);
  std::uint32_t attributes = kOwnerRead;
  if (readOnly) attributes |= kReadOnly;
  else attributes |= kOwnerWrite;
  if (!fileName.empty() && fileName.front() == '.') attributes |= kHidden;
  if (folder) attributes |= kFolder | kUnixFolder;
  else attributes |= kUnixFile;
  if (S_ISREG(mode)) attributes |= kArchive;
  if (mode & S_IXUSR) attributes |= kOwnerExecute;
  return attributes;
}

std::int32_t AttachSource(WriterSource& source, const void* from, std::uint32_t length, std::int32_t kind) {
  switch (kind) {
    case AW_FROM_FILE:
      return AttachFile(source, static_cast<const wchar_t*>(from));
    case AW_FROM_HANDLE: {
      // The descriptor number travels in the pointer value itself, so a null pointer means
      // descriptor 0. F_GETFD fails on a number that is not open. ownsFd is not set here, which
      // leaves closing to the caller.
      const auto fd = static_cast<int>(reinterpret_cast<std::intptr_t>(from));
      if (fd < 0 || fcntl(fd, F_GETFD) < 0) return AW_ERR_ARGS;
      source.fd = fd;
      return AttachDescriptor(source, length, {});
    }
    case AW_FROM_MEMORY:
      if (!from || length == 0) return AW_ERR_ARGS;
      // The block is borrowed, not copied: it must stay valid until the last ReadSource.
      source.memory = static_cast<const std::uint8_t*>(from);
      source.memoryLength = length;
      AttachStreamFacts(source, length);
      return AW_OK;
    case AW_FOLDER:
      // With neither memory nor descriptor attached, ReadSource delivers 0 bytes for a folder.
      source.attributes = kFolderAttributes;
      source.size = 0;
      source.times = TimesOfNow();
      return AW_OK;
    default:
      return AW_ERR_ARGS;
  }
}

// Returns the bytes delivered, 0 at the end, or -1 with errno set. A pipe may deliver less than
// asked before its end, so callers must read on until 0.
long ReadSource(WriterSource& source, std::uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  if (source.memory) {
    got = std::min<std::size_t>(size, source.memoryLength - source.memoryPosition);
    std::memcpy(into, source.memory + source.memoryPosition, got);
    source.memoryPosition += static_cast<std::uint32_t>(got);
  } else if (source.fd >= 0) {
    ssize_t n;
    while ((n = read(source.fd, into, size)) < 0 && errno == EINTR) {
    }
    if (n < 0) return -1;
    got = static_cast<std::size_t>(n);
  }
  // A stream or a growing file can pass the 32-bit limit although its size was accepted at the
  // start, so the running total is checked before it is updated.
  if (source.bytesRead + got > 0xFFFFFFFFull) {
    errno = EFBIG;
    return -1;
  }
  source.bytesRead += got;
  // The checksum carries on from the previous call, so after the last read it covers the data in
  // the order delivered.
  source.crc = static_cast<std::uint32_t>(crc32(source.crc, into, static_cast<uInt>(got)));
  return static_cast<long>(got);
}

void ReleaseSource(WriterSource& source) {
  const ErrnoKeeper keepError;
  if (source.ownsFd && source.fd >= 0) close(source.fd);
  // Clearing the descriptor makes a second release harmless.
  source.fd = -1;
  source.ownsFd = false;
}
