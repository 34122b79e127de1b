#pragma once
// Reads a damaged file through one buffer at 64-bit positions, so the scanner's byte-by-byte walk costs
// one system call per buffer, not per byte. The buffer does not grow with anything the file says.
//
// The buffer is sized to stay in the processor's cache: the kernel's copy into it and the search over
// it then touch memory once. A 4 MiB buffer left the cache between the two, and a whole run took 2.45
// times as long as dd; bench/scanner_bench measures the sizes from 128 KiB to 4 MiB against dd.

#include <cstddef>
#include <cstdint>

#include "package/file_io.h"

class ScanReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 256u << 10;
  static constexpr std::size_t kJumpReadSize = 64u << 10;
  // A header with its longest name must fit in one buffer.
  static constexpr std::size_t kMinBufferSize = 128u << 10;

  // `bufferSize` is raised to kMinBufferSize when smaller, and lowered to `length` when the file is
  // shorter (no read can then ask for more).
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
  RawBuffer buffer_;
  std::uint64_t base_ = 0;
  std::size_t filled_ = 0;
  bool failed_ = false;
};
