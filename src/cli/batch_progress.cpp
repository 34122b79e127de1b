/*
 * Draws and wipes one terminal line, with drawn_ telling Show() and Erase() whether it is there.
 */
#include "batch_progress.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

void BatchProgress::Show(long done, long total, bool searchEnded) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // After an Erase() the line is drawn again at once, whatever the interval.
  if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  // A total of 0 would divide by zero below.
  if (searchEnded && total > 0)
    std::fprintf(out_, "\r%3ld%% %ld of %ld files done\x1b[K", done * 100 / total, done, total);
  else
    std::fprintf(out_, "\r%ld files done, still searching\x1b[K", done);
  std::fflush(out_);
  drawn_ = true;
}

void BatchProgress::Erase() {
  if (!drawn_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  drawn_ = false;
}
