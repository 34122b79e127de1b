// Attaching the reader's source and reading from it at a position.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/builtin_resources.h"
#include "archive/reader_internal.h"

namespace reader {
namespace {

constexpr std::uint64_t kMaxSourceSize = 0xFFFFFFFFu;

// Memory is borrowed, not copied, so the caller's block must outlive the reader. With a null
// pointer the low 16 bits of `length` pick a resource: 0x1016B gives 0x16B, which is 363.
std::int32_t AttachMemory(Source& source, const void* where, std::uint32_t length) {
  if (where) {
    source.memory = static_cast<const unsigned char*>(where);
    source.size = length;
    return AR_OK;
  }
  const BuiltinResource* resource = FindBuiltinResource(static_cast<std::uint16_t>(length & 0xFFFF));
  if (!resource) return AR_ERR_RESOURCE;
  if (resource->size > kMaxSourceSize) return AR_ERR_FORMAT;
  source.memory = resource->data;
  source.size = static_cast<std::uint32_t>(resource->size);
  return AR_OK;
}

// Takes the descriptor's position as the start and measures the source from there; the caller's
// position is left where it was.
std::int32_t MeasureDescriptor(Source& source) {
  // Sources that cannot seek, such as pipes, fail here.
  const off_t start = lseek(source.fd, 0, SEEK_CUR);
  if (start < 0) return AR_ERR_SEEK;
  const off_t end = lseek(source.fd, 0, SEEK_END);
  if (end < 0 || lseek(source.fd, start, SEEK_SET) < 0) return AR_ERR_SEEK;
  // A position past the end counts as an empty source; start 100 and end 350 give 250 bytes.
  const std::uint64_t size = end > start ? static_cast<std::uint64_t>(end - start) : 0;
  if (size > kMaxSourceSize) {
    // No system call failed here, so errno is set by hand to give the caller a reason.
    errno = EFBIG;
    return AR_ERR_FORMAT;
  }
  source.start = start;
  source.size = static_cast<std::uint32_t>(size);
  return AR_OK;
}

std::int32_t OpenNamedFile(Source& source, const void* name, bool wideNames) {
  std::string path;
  if (const std::int32_t rc = FsPathOfName(name, wideNames, path); rc != AR_OK) return rc;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return AR_ERR_OPEN;
  // Ownership is recorded before the checks below, so the destructor closes the file when one of
  // them fails.
  source.fd = fd;
  source.ownsFd = true;
  // Reading a folder fails only later, with a less telling code; refuse it like any unopenable name.
  struct stat info;
  if (fstat(fd, &info) != 0) return AR_ERR_OPEN;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return AR_ERR_OPEN;
  }
  return AR_OK;
}

}  // namespace

Source::~Source() {
  if (ownsFd && fd >= 0) close(fd);
}

// `kind` is compared whole, so two kinds combined, such as 0x3, end in the default case.
std::int32_t AttachSource(Source& source, const void* where, std::uint32_t length, std::uint32_t kind,
                          bool wideNames) {
  switch (kind) {
    case AR_OPEN_MEMORY:
      return AttachMemory(source, where, length);
    case AR_OPEN_FILE:
      if (const std::int32_t rc = OpenNamedFile(source, where, wideNames); rc != AR_OK) return rc;
      return MeasureDescriptor(source);
    case AR_OPEN_HANDLE:
      // `ownsFd` stays false, so the destructor leaves the caller's descriptor open.
      source.fd = static_cast<int>(reinterpret_cast<std::intptr_t>(where));
      return MeasureDescriptor(source);
    default:
      errno = EINVAL;
      return AR_ERR_OPEN;
  }
}

std::int64_t ReadSourceAt(const Source& source, std::uint64_t offset, void* buffer, std::uint32_t count) {
  if (offset >= source.size) return 0;
  // The check above keeps this subtraction from wrapping. With size 100, offset 90 and count 22,
  // 10 bytes are read.
  count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, source.size - offset));
  if (source.memory) {
    std::memcpy(buffer, source.memory + offset, count);
    return count;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    // pread may deliver less than asked, hence the loop; it leaves the descriptor's own position
    // alone.
    const ssize_t got = pread(source.fd, out + done, count - done, source.start + static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // The file ended sooner than measured at open, so the caller gets a short count rather than an
    // error.
    if (got == 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  return done;
}

}  // namespace reader
