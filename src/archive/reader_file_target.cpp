// File-system steps of unpacking into a file: folders and file times.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "archive/reader_internal.h"

namespace reader {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 (the Windows epoch) to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11'644'473'600;

bool MakeFolder(const char* path) {
  if (mkdir(path, 0777) == 0) return true;
  if (errno != EEXIST) return false;
  const int error = errno;
  struct stat info;
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return true;
  errno = error;
  return false;
}

// A zero file time means "not given", as it does for the Windows calls these times are made for.
timespec TimespecOf(std::uint64_t fileTime) {
  timespec out{};
  if (fileTime == 0) {
    out.tv_nsec = UTIME_OMIT;
    return out;
  }
  out.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kEpochDifference);
  out.tv_nsec = static_cast<long>(fileTime % kTicksPerSecond * 100);
  return out;
}

}  // namespace

bool CreateFolders(std::string& path, bool includeLast) {
  // Each prefix is cut off in place, so no allocation can fail half-way. Position 0 is skipped: the
  // prefix before a leading '/' is the root, which always exists.
  for (std::size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
    path[cut] = '\0';
    const bool made = MakeFolder(path.c_str());
    path[cut] = '/';
    if (!made) return false;
  }
  if (!includeLast || (!path.empty() && path.back() == '/')) return true;
  return MakeFolder(path.c_str());
}

// Linux keeps no creation time that could be set, so the entry's creation time is not used.
bool ApplyFileTimes(int fd, const ArchiveEntry& entry) {
  const timespec times[2] = {TimespecOf(entry.lastAccessTime), TimespecOf(entry.lastWriteTime)};
  return futimens(fd, times) == 0;
}

}  // namespace reader
