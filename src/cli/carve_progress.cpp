/*
 * Formats byte counts and draws a progress line that overwrites itself. StartImage resets the
 * clock that Show derives its rate and time left from, and Erase clears a drawn line before other
 * output is written.
 */
#include "carve_progress.h"

#include <cinttypes>

std::string ByteCount(std::uint64_t bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Stopping at 4 keeps the index inside units, so larger values stay in TiB. 1536 is divided once
  // and gives "1.5 KiB".
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 || value >= 100 ? "%.0f %s" : "%.1f %s", value, units[unit]);
  return text;
}

void CarveProgress::StartImage(const std::string& shown, std::uint64_t length) {
  shown_ = shown;
  length_ = length;
  start_ = std::chrono::steady_clock::now();
  // A zero time point lets the next Show draw without waiting out the 100 ms.
  lastDraw_ = {};
}

void CarveProgress::Show(std::uint64_t position, long documents) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(position) / seconds : 0;
  std::string left = "--:--";
  if (rate > 0 && length_ >= position) {
    // Assumes the average rate since StartImage holds: 3725 seconds left print as "1:02:05".
    const auto remaining = static_cast<long>(static_cast<double>(length_ - position) / rate);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", remaining / 3600, remaining / 60 % 60, remaining % 60);
    left = text;
  }
  const int percent = length_ > 0 ? static_cast<int>(position * 100 / length_) : 100;
  std::fprintf(out_, "\r\033[K%s: %s of %s (%d%%), %ld documents, %s/s, %s left", shown_.c_str(),
               ByteCount(position).c_str(), ByteCount(length_).c_str(), percent, documents,
               ByteCount(static_cast<std::uint64_t>(rate)).c_str(), left.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void CarveProgress::Erase() {
  if (!drawn_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  drawn_ = false;
  lastDraw_ = {};
}
