/*
 * Turns two counters, the files finished and the position inside the current file, into one
 * percentage and a finishing time on a single terminal line. SetRange and SetPosition store their
 * value and ask for a draw that may be skipped, while Show and Redraw force one. Nothing appears
 * until the line is enabled, shown and has a total above zero.
 */
#include "progress_line.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

void ProgressLine::SetRange(ProgressBar bar, int upper) {
  if (bar == ProgressBar::Total) {
    totalUpper_ = upper;
    // The estimate counts from here, so a new total restarts the clock.
    start_ = std::chrono::steady_clock::now();
  } else {
    fileUpper_ = upper;
    filePosition_ = 0;
  }
  Draw(false);
}

void ProgressLine::SetPosition(ProgressBar bar, int position) {
  if (bar == ProgressBar::Total) {
    // The file bar still shows the finished file; it counts again once the next file sets its range.
    if (position != totalPosition_) fileUpper_ = filePosition_ = 0;
    totalPosition_ = position;
  } else {
    filePosition_ = position;
  }
  Draw(false);
}

void ProgressLine::Show(bool on) {
  if (!on) Erase();
  shown_ = on;
  if (on) Draw(true);
}

void ProgressLine::Erase() {
  if (!drawn_) return;
  // Returns to the first column, then clears to the end of the line.
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

void ProgressLine::Redraw() { Draw(true); }

double ProgressLine::Fraction() const {
  if (totalUpper_ <= 0) return 0;
  const double file = fileUpper_ > 0 ? std::clamp(static_cast<double>(filePosition_) / fileUpper_, 0.0, 1.0) : 0.0;
  // With 4 files, 1 finished and the next at 50 of 100, this gives (1 + 0.5) / 4 = 0.375, shown as
  // 37%.
  return std::clamp((totalPosition_ + file) / totalUpper_, 0.0, 1.0);
}

void ProgressLine::Draw(bool force) {
  if (!enabled_ || !shown_ || totalUpper_ <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  // Testing drawn_ lets the first draw after an Erase through without waiting for the interval.
  if (!force && drawn_ && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  const double fraction = Fraction();
  char line[160];
  int length = std::snprintf(line, sizeof line, "\r%3d%% file %d of %d", static_cast<int>(fraction * 100),
                             std::min(totalPosition_ + 1, std::max(totalUpper_, 1)), totalUpper_);
  const auto elapsed = std::chrono::duration<double>(now - start_).count();
  // A quarter done after 30 seconds gives 30 / 0.25 - 30 = 90 seconds left. The thresholds keep
  // the fraction off zero and hold back early, jumpy guesses.
  if (fraction > 0.01 && elapsed > 0.5) {
    const std::time_t done = std::time(nullptr) + static_cast<std::time_t>(elapsed / fraction - elapsed);
    std::tm local{};
    localtime_r(&done, &local);
    length += static_cast<int>(std::strftime(line + length, sizeof line - static_cast<std::size_t>(length),
                                             ", done at about %H:%M:%S", &local));
  }
  std::fputs(line, out_);
  // Clears what a longer previous line left behind, such as the completion time.
  std::fputs("\x1b[K", out_);
  std::fflush(out_);
  drawn_ = true;
}
