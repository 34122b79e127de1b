#pragma once
// Small POSIX file helpers shared by the core layers: an owned descriptor, full reads and writes, unique
// file creation and a file that replaces its target only once it is complete. Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <string>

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
// name, never through a link). `prefix` is a file-system path. Invalid on failure; `path` is the name.
UniqueFd CreateUniqueFile(const std::string& prefix, const std::string& suffix, unsigned mode, std::string& path);

// Copies up to `count` bytes from `offset` of `from` into `to` through a bounded buffer; returns the
// bytes copied (fewer when the source ends first) or -1 on a read or write error.
long long CopyRange(int from, std::uint64_t offset, std::uint64_t count, int to);

// A file written under a unique name beside its target and renamed onto the target only by Commit, so
// an incomplete write never leaves a partial file nor replaces an earlier complete one.
class PendingFile {
 public:
  explicit PendingFile(const std::wstring& target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  // Closes and renames onto the target (replacing a file of that name); false when that failed.
  bool Commit();

 private:
  std::string target_;
  std::string temp_;
  UniqueFd fd_;
};
