#pragma once
// --carve's progress: one line on stderr, redrawn in place at most ten times a second, with the bytes
// read of the image, the documents found, the reading rate and the time left. Only drawn when stderr
// is a terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class CarveProgress {
 public:
  CarveProgress(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

  // A new image of `length` bytes, named `shown`.
  void StartImage(const std::string& shown, std::uint64_t length);
  void Show(std::uint64_t position, long documents);
  // Removes the line so other output starts on a clean line.
  void Erase();

 private:
  std::FILE* out_;
  bool enabled_;
  bool drawn_ = false;
  std::string shown_;
  std::uint64_t length_ = 0;
  std::chrono::steady_clock::time_point start_{}, lastDraw_{};
};

// "1.5 GiB", "320 MiB", "12 KiB", "100 B".
std::string ByteCount(std::uint64_t bytes);
