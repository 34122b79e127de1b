/*
 * Wraps raw POSIX calls so that interrupted and partial transfers are retried and a descriptor has
 * one owner. CopyRange is built from ReadAt and WriteAll, while PendingFile takes its temporary
 * file from CreateUniqueFile and holds it in a UniqueFd. Callers write through that descriptor;
 * then Commit renames the file onto its target, or the destructor deletes it. A non-empty
 * temporary name is what marks the file as still to be deleted.
 */
#include "package/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "archive/wide_text.h"

namespace {

constexpr std::size_t kCopyBufferSize = 1 << 20;

// Random enough to make a name unguessable; exclusive creation makes it safe whatever it yields.
std::uint64_t NextNameSeed() {
  // The counter gives two threads that read the same clock tick different seeds.
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= (static_cast<std::uint64_t>(getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  return x;
}

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t x = NextNameSeed();
  std::string out;
  // Takes base-62 digits from the lowest up: a seed of 63 gives "BB" and then six "A"s.
  for (int i = 0; i < 8; ++i, x /= 62) out += kAlphabet[x % 62];
  return out;
}

}  // namespace

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

UniqueFd::~UniqueFd() { Close(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // The old descriptor must be closed before it is overwritten, or it would leak.
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool UniqueFd::Close() {
  if (fd_ < 0) return true;
  const int rc = ::close(fd_);
  // Forgotten even when close failed: Linux has freed the number by then, and a second close could
  // hit a file another thread has just opened.
  fd_ = -1;
  return rc == 0;
}

UniqueFd OpenForReading(const std::wstring& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
  return UniqueFd(::open(ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

long long ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool WriteAll(int fd, const void* data, std::size_t count) {
  const auto* in = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t n = ::write(fd, in, count);
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing counts as a failure, since retrying it could loop for ever.
    if (n <= 0) return false;
    in += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

UniqueFd CreateUniqueFile(const std::string& prefix, const std::string& suffix, unsigned mode, std::string& path,
                          int folderFd) {
  static_assert(kCurrentFolder == AT_FDCWD);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = prefix + RandomSuffix() + suffix;
    const int fd = ::openat(folderFd, path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return UniqueFd(fd);
    // Only a name already taken is worth another try with new characters.
    if (errno != EEXIST) break;
  }
  // An empty path leaves PendingFile's destructor nothing to delete.
  path.clear();
  return UniqueFd();
}

long long CopyRange(int from, std::uint64_t offset, std::uint64_t count, int to,
                    const std::function<bool()>& keepGoing) {
  // 300 bytes get a 300-byte buffer; 5 MiB go through a 1 MiB buffer in five rounds.
  RawBuffer buffer(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(count, 1), kCopyBufferSize)));
  std::uint64_t copied = 0;
  while (copied < count && (!keepGoing || keepGoing())) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count - copied, buffer.size()));
    const long long got = ReadAt(from, buffer.data(), want, offset + copied);
    if (got < 0) return -1;
    if (got > 0 && !WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) return -1;
    copied += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < want) break;
  }
  return static_cast<long long>(copied);
}

PendingFile::PendingFile(const std::wstring& target) : target_(ToFsPath(target)) {
  const auto slash = target_.rfind('/');
  // Keeps the slash, so "a/b.xml" puts the temporary file in "a/": a rename cannot cross file
  // systems.
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  fd_ = CreateUniqueFile(folder + ".odrevo-part-", "", 0666, temp_);
}

PendingFile::PendingFile(int folderFd, const std::wstring& name) : folderFd_(folderFd), target_(ToFsPath(name)) {
  fd_ = CreateUniqueFile(".odrevo-part-", "", 0666, temp_, folderFd_);
}

PendingFile::~PendingFile() {
  if (!temp_.empty()) {
    fd_.Close();
    ::unlinkat(folderFd_, temp_.c_str(), 0);
  }
}

bool PendingFile::Commit(Replace how) {
  if (!fd_.valid()) return false;
  // Closed before the rename, so that a write error reported only by close leaves the old target
  // in place.
  if (!fd_.Close()) return false;
  if (how == Replace::RemovingFirst) ::unlinkat(folderFd_, target_.c_str(), 0);  // a folder there stays, and fails below
  if (::renameat(folderFd_, temp_.c_str(), folderFd_, target_.c_str()) != 0) return false;
  temp_.clear();
  return true;
}
