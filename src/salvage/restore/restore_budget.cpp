#include "salvage/restore/restore_budget.h"

#include <algorithm>

namespace {

// The clock is read before every try: a clock read costs tens of nanoseconds, while one try on a large
// stream can run for tens of milliseconds, and the deadline must hold for those too.
constexpr std::uint64_t kClockEvery = 1;

}  // namespace

RestoreBudget::RestoreBudget(const MainFrameSurface* frame, RestoreLimits limits)
    : frame_(frame), limits_(limits), fileDeadline_(std::chrono::steady_clock::now() + limits.fileTime) {}

EntryAllowance RestoreBudget::ForEntry(std::uint64_t compressedSize, std::uint64_t uncompressedSize) {
  const std::uint64_t tries =
      std::min(limits_.entryTriesBase + limits_.entryTriesPerByte * compressedSize, limits_.entryTriesMax);
  const std::uint64_t fileLeft = limits_.fileTries > triesSpent_ ? limits_.fileTries - triesSpent_ : 0;
  const auto time = std::min(limits_.entryTimeBase + limits_.entryTimePerMiB * static_cast<long>(uncompressedSize >> 20),
                             limits_.entryTimeMax);
  const auto deadline = std::min(std::chrono::steady_clock::now() + time, fileDeadline_);
  return EntryAllowance(*this, std::min(tries, fileLeft), deadline);
}

bool EntryAllowance::Try() {
  if (exhausted_) return false;
  if (tries_ >= maxTries_ || !budget_.running() ||
      (tries_ % kClockEvery == 0 && std::chrono::steady_clock::now() >= deadline_)) {
    exhausted_ = true;
    return false;
  }
  ++tries_;
  ++budget_.triesSpent_;
  return true;
}

bool EntryAllowance::TimeLeft() const {
  return !exhausted_ && budget_.running() && std::chrono::steady_clock::now() < deadline_;
}
