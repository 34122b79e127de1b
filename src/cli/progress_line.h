#pragma once
// The console's progress bars: one line on stderr with the percentage done over all files and the
// estimated time of completion, redrawn in place. Only drawn when stderr is a terminal.

#include <chrono>
#include <cstdio>

#include "salvage/job_surface.h"

class ProgressLine {
 public:
  explicit ProgressLine(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

  void SetRange(ProgressBar bar, int upper);
  void SetPosition(ProgressBar bar, int position);
  void Show(bool on);
  // Removes the line so other output starts on a clean line; Redraw puts it back.
  void Erase();
  void Redraw();

 private:
  double Fraction() const;
  void Draw(bool force);

  std::FILE* out_;
  bool enabled_;
  bool shown_ = false;
  bool drawn_ = false;
  int totalUpper_ = 0, totalPosition_ = 0, fileUpper_ = 0, filePosition_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDraw_{};
};
