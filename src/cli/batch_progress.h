#pragma once
// A batch's progress: one line on stderr, redrawn in place at most ten times a second, with the files
// done and, once the search of the folders has ended, how many there are in all. Only drawn when
// stderr is a terminal.

#include <chrono>
#include <cstdio>

class BatchProgress {
 public:
  BatchProgress(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

  // `done` files finished; `total` known when `searchEnded`.
  void Show(long done, long total, bool searchEnded);
  // Removes the line so other output starts on a clean line.
  void Erase();

 private:
  std::FILE* out_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};
