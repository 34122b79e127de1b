/*
 * Gives each entry of a damaged file a share of tries, work and time, and books what it uses both
 * on the share and on the file. ForEntry caps a share by what the file has left at that moment but
 * reserves nothing, so what one entry spends shrinks the shares drawn after it.
 */
#include "salvage/restore/restore_budget.h"

#include <algorithm>

namespace {

// Spend books work already done, so the spent sum may pass the limit; a plain subtraction would
// then wrap to a huge remainder.
std::uint64_t Left(std::uint64_t limit, std::uint64_t spent) { return limit > spent ? limit - spent : 0; }

}  // namespace

RestoreLimits SmallRestoreLimits() {
  RestoreLimits limits;
  limits.fileTries = 64;
  limits.entryTriesBase = 16;
  limits.entryTriesPerByte = 1;
  limits.entryTriesMax = 32;
  limits.fileWork = 128u << 10;
  limits.entryWorkBase = 32u << 10;
  limits.entryWorkPerByte = 1;
  limits.entryWorkMax = 64u << 10;
  return limits;
}

RestoreBudget::RestoreBudget(const MainFrameSurface* frame, RestoreLimits limits)
    : frame_(frame), limits_(limits), fileDeadline_(std::chrono::steady_clock::now() + limits.fileTime) {}

EntryAllowance RestoreBudget::ForEntry(std::uint64_t compressedSize, std::uint64_t uncompressedSize) {
  // With the small limits, 10 compressed bytes give 16 + 10 = 26 tries, and 100 bytes give 116,
  // cut to 32.
  const RestoreLimits& l = limits_;
  // Sizes come from headers: the products are kept from overflowing before the maximum applies.
  const std::uint64_t tries = std::min(l.entryTriesBase + l.entryTriesPerByte * std::min<std::uint64_t>(compressedSize, 1ull << 40),
                                       l.entryTriesMax);
  const std::uint64_t work = std::min(l.entryWorkBase + l.entryWorkPerByte * std::min<std::uint64_t>(uncompressedSize, 1ull << 40),
                                      l.entryWorkMax);
  const auto deadline = std::min(std::chrono::steady_clock::now() + l.entryTime, fileDeadline_);
  return EntryAllowance(*this, std::min(tries, Left(l.fileTries, triesSpent_)),
                        std::min(work, Left(l.fileWork, workSpent_)), deadline);
}

bool EntryAllowance::Try(std::uint64_t count) {
  if (exhausted_) return false;
  // The clock is read before every try: the safety net must hold even for one long try.
  if (count > maxTries_ - std::min(tries_, maxTries_) || work_ >= maxWork_ || !budget_.running() ||
      std::chrono::steady_clock::now() >= deadline_) {
    // A refusal is final: with 3 tries left, a request for 5 ends the allowance, and a later
    // request for 1 fails too.
    exhausted_ = true;
    return false;
  }
  tries_ += count;
  budget_.triesSpent_ += count;
  return true;
}

void EntryAllowance::Spend(std::uint64_t work) {
  work_ += work;
  budget_.workSpent_ += work;
  if (work_ >= maxWork_) exhausted_ = true;
}

bool EntryAllowance::TimeLeft() const {
  return !exhausted_ && budget_.running() && std::chrono::steady_clock::now() < deadline_;
}
