/*
 * Serves views into one 256 KiB buffer, refilled from the requested offset when the bytes wanted
 * are not in it.
 */
#include "package/xml/xml_input_window.h"

#include <algorithm>

#include "package/file_io.h"

namespace {

constexpr std::size_t kBufferSize = 4 * XmlInputWindow::kLargestRead;

}  // namespace

XmlInputWindow::XmlInputWindow(int fd) : fd_(fd), buffer_(kBufferSize) {}

std::string_view XmlInputWindow::At(std::uint64_t offset, std::size_t size) {
  size = std::min(size, kLargestRead);
  const bool endInBuffer = filled_ < buffer_.size();  // a short fill reached the end of the input
  // Once the end is in the buffer, a request running past it is cut short there without a new
  // read; a failed read also counts as an end, at its own offset.
  const bool inside = loaded_ && offset >= start_ && (offset + size <= start_ + filled_ || (endInBuffer && offset <= start_ + filled_));
  if (!inside) {
    const long long got = ReadAt(fd_, buffer_.data(), buffer_.size(), offset);
    failed_ = failed_ || got < 0;
    start_ = offset;
    loaded_ = true;
    filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  const std::size_t from = static_cast<std::size_t>(offset - start_);
  return std::string_view(buffer_.data() + from, std::min(size, filled_ - from));
}
