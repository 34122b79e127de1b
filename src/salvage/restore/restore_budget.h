#pragma once
// What the search for a flipped bit may spend. One budget serves one damaged file; each entry draws an
// allowance from it, scaled to the entry's size, so a file of hostile garbage costs at most a few
// seconds more whatever it claims, and the processing flag (Stop) ends a search at its next try.

#include <chrono>
#include <cstdint>

#include "salvage/job_surface.h"

struct RestoreLimits {
  std::chrono::milliseconds fileTime{4000};
  std::uint64_t fileTries = 1'000'000;
  // An entry gets the base plus a share per compressed byte (tries) or per uncompressed MiB (time), up
  // to the maximum; always within what the file has left. One try per bit reaches every bit of a
  // small part.
  std::uint64_t entryTriesBase = 4096;
  std::uint64_t entryTriesPerByte = 8;
  std::uint64_t entryTriesMax = 262'144;
  std::chrono::milliseconds entryTimeBase{400};
  std::chrono::milliseconds entryTimePerMiB{150};
  std::chrono::milliseconds entryTimeMax{2500};
};

class RestoreBudget;

// One entry's share. Try() counts a candidate and says whether it may be tried.
class EntryAllowance {
 public:
  bool Try();
  // Whether work that is not a try (the first pass over the stream) may go on: time left, no Stop.
  bool TimeLeft() const;
  std::uint64_t tries() const { return tries_; }
  std::uint64_t maxTries() const { return maxTries_; }
  // True once a try was refused (budget, time or Stop).
  bool exhausted() const { return exhausted_; }

 private:
  friend class RestoreBudget;
  EntryAllowance(RestoreBudget& budget, std::uint64_t maxTries, std::chrono::steady_clock::time_point deadline)
      : budget_(budget), maxTries_(maxTries), deadline_(deadline) {}

  RestoreBudget& budget_;
  std::uint64_t maxTries_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t tries_ = 0;
  bool exhausted_ = false;
};

class RestoreBudget {
 public:
  // `frame` may be null (no Stop flag to honour).
  explicit RestoreBudget(const MainFrameSurface* frame, RestoreLimits limits = {});

  EntryAllowance ForEntry(std::uint64_t compressedSize, std::uint64_t uncompressedSize);
  std::uint64_t triesSpent() const { return triesSpent_; }
  const RestoreLimits& limits() const { return limits_; }
  // False once the Stop flag is cleared.
  bool running() const { return !frame_ || frame_->IsProcessing(); }

 private:
  friend class EntryAllowance;

  const MainFrameSurface* frame_;
  RestoreLimits limits_;
  std::chrono::steady_clock::time_point fileDeadline_;
  std::uint64_t triesSpent_ = 0;
};
