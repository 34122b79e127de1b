#include "salvage/scan_reader.h"

#include <algorithm>

#include "package/file_io.h"

// A file shorter than the buffer needs no more than its length: a large allocation per file is what a
// batch of small files (and the fuzzer, under its allocator) pays for otherwise.
ScanReader::ScanReader(int fd, std::uint64_t length, std::size_t bufferSize)
    : fd_(fd),
      length_(length),
      buffer_(static_cast<std::size_t>(std::clamp<std::uint64_t>(length, 1, std::max(bufferSize, kMinBufferSize)))) {}

bool ScanReader::Fill(std::uint64_t pos, std::size_t minCount) {
  // A walk that goes on past the buffer reads a whole buffer; one that jumps (over an entry's data) reads
  // a small piece first, as it often needs only the next header before it jumps again.
  const bool walkingOn = pos >= base_ && pos <= base_ + filled_;
  base_ = pos;
  filled_ = 0;
  if (pos >= length_) return true;
  const std::size_t size = walkingOn ? buffer_.size() : std::min(buffer_.size(), std::max(kJumpReadSize, minCount));
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, length_ - pos));
  const long long got = ReadAt(fd_, buffer_.data(), want, pos);
  if (got < 0) {
    failed_ = true;
    return false;
  }
  filled_ = static_cast<std::size_t>(got);
  return true;
}

const std::uint8_t* ScanReader::Span(std::uint64_t pos, std::size_t minCount, std::size_t& available) {
  available = 0;
  if (failed_ || pos >= length_) return nullptr;
  const bool buffered = pos >= base_ && pos - base_ + minCount <= filled_;
  if (!buffered && !Fill(pos, minCount)) return nullptr;
  available = filled_ - static_cast<std::size_t>(pos - base_);
  return buffer_.data() + (pos - base_);
}

const std::uint8_t* ScanReader::Bytes(std::uint64_t pos, std::size_t count) {
  if (count > buffer_.size() || pos > length_ || count > length_ - pos) return nullptr;
  std::size_t available = 0;
  const std::uint8_t* bytes = Span(pos, count, available);
  return available >= count ? bytes : nullptr;
}
