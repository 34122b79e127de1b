#pragma once
// Reads a damaged file through one large buffer at 64-bit positions, so the scanner's byte-by-byte walk
// costs one system call per buffer, not per byte. The buffer does not grow with anything the file says.

#include <cstddef>
#include <cstdint>
#include <vector>

class ScanReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 4u << 20;
  static constexpr std::size_t kJumpReadSize = 64u << 10;

  ScanReader(int fd, std::uint64_t length, std::size_t bufferSize = kDefaultBufferSize);

  std::uint64_t length() const { return length_; }
  // True once a read reported an error; the caller ends its walk as at the end of the file.
  bool failed() const { return failed_; }

  // The `count` bytes at `pos` (count at most the buffer size), or null when they are not all inside
  // the file or could not be read.
  const std::uint8_t* Bytes(std::uint64_t pos, std::size_t count);

  // The bytes from `pos` that are buffered after making at least `minCount` of them available:
  // `available` is how many (possibly fewer than `minCount` near the end of the file or after an error).
  const std::uint8_t* Span(std::uint64_t pos, std::size_t minCount, std::size_t& available);

 private:
  bool Fill(std::uint64_t pos, std::size_t minCount);

  int fd_;
  std::uint64_t length_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t base_ = 0;
  std::size_t filled_ = 0;
  bool failed_ = false;
};
