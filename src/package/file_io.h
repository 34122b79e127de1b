#pragma once
// Small POSIX file helpers shared by the core layers: an owned descriptor, full reads and writes, unique
// file creation and a file that replaces its target only once it is complete. Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Makes a write past the file size limit (RLIMIT_FSIZE) fail with EFBIG like any other failed write, so
// a job can report it and go on; by default SIGXFSZ ends the program with a partial file behind. Called
// once at start-up by each program.
void IgnoreFileSizeLimitSignal();

// Bytes that are not cleared when made: of a large buffer only the pages actually filled are ever
// touched (a cleared megabyte for every small entry cost more than the entry itself).
class RawBuffer {
 public:
  explicit RawBuffer(std::size_t size) : bytes_(new std::uint8_t[size]), size_(size) {}
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

// Stands for "no folder descriptor": paths are taken as they are (AT_FDCWD).
inline constexpr int kCurrentFolder = -100;

// A file descriptor that is closed when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();
  // Closes now; false when close reported an error (a write that did not reach the disk).
  bool Close();

 private:
  int fd_ = -1;
};

// Opens a file for reading (no other flags the caller must remember). Invalid on failure, errno set.
UniqueFd OpenForReading(const std::wstring& path);

// Reads up to `count` bytes at `offset`, retrying short reads; the number read (less only at the end of
// the file) or -1 on a read error.
long long ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset);

// Writes all `count` bytes; false on error.
bool WriteAll(int fd, const void* data, std::size_t count);

// Creates a new file `prefix` + random characters + `suffix` with exclusive creation (never an existing
// name, never through a link). `prefix` is a file-system path, relative to the folder open as
// `folderFd` when one is given. Invalid on failure; `path` is the name.
UniqueFd CreateUniqueFile(const std::string& prefix, const std::string& suffix, unsigned mode, std::string& path,
                          int folderFd = kCurrentFolder);

// Copies up to `count` bytes from `offset` of `from` into `to` through a bounded buffer; returns the
// bytes copied (fewer when the source ends first, or when `keepGoing`, asked before every piece, says
// no) or -1 on a read or write error.
long long CopyRange(int from, std::uint64_t offset, std::uint64_t count, int to,
                    const std::function<bool()>& keepGoing = {});

// A file written under a unique name beside its target and renamed onto the target only by Commit, so
// an incomplete write never leaves a partial file nor replaces an earlier complete one.
class PendingFile {
 public:
  explicit PendingFile(const std::wstring& target);
  // A file named `name` directly inside the folder open as `folderFd` (kept open by the caller), so a
  // link planted in place of the folder cannot redirect it.
  PendingFile(int folderFd, const std::wstring& name);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  // How Commit takes the target's place: atomically (a reader sees the old file or the new one), or by
  // removing the old file first, which spares the data flush that ext4 makes before replacing a file by
  // rename; for the working folder, which nobody reads while a job writes it.
  enum class Replace { Atomically, RemovingFirst };

  // Closes and renames onto the target (replacing a file of that name); false when that failed.
  bool Commit(Replace how = Replace::Atomically);

 private:
  int folderFd_ = kCurrentFolder;
  std::string target_;
  std::string temp_;
  UniqueFd fd_;
};
