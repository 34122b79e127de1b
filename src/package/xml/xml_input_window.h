#pragma once
// The rescue's reads of the damaged part. Around each damaged place it reads the same bytes several
// times (the mend, the search for a place to go on, the check of the stretch after it, the parser that
// goes on there); a part with damage every few hundred bytes must still be read from the file about
// once. One buffer of the input is kept and refilled only when a read leaves it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class XmlInputWindow {
 public:
  explicit XmlInputWindow(int fd);

  // The input's bytes [offset, offset + size), fewer at its end, none when the file cannot be read
  // (then failed()). `size` is at most kLargestRead; the view holds until the next call.
  std::string_view At(std::uint64_t offset, std::size_t size);
  bool failed() const { return failed_; }

  static constexpr std::size_t kLargestRead = 64 * 1024;

 private:
  int fd_;
  std::vector<char> buffer_;
  std::uint64_t start_ = 0;  // the input offset of buffer_[0]
  std::size_t filled_ = 0;
  bool loaded_ = false;
  bool failed_ = false;
};
