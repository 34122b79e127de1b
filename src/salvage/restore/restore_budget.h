#pragma once
// What the search for flipped bits may spend. One budget serves one damaged file; each entry draws an
// allowance from it, scaled to the entry's size. The budget is work, counted the same way on every
// machine (tries, and bytes decoded while trying), so a file gives the same result alone, beside other
// work or on a slower machine. A generous clock serves only as the safety net for hostile input; the
// processing flag (Stop) ends a search at its next try.

#include <chrono>
#include <cstdint>

#include "salvage/job_surface.h"

struct RestoreLimits {
  // Safety nets only: on any input the work limits below end a search long before these.
  std::chrono::milliseconds fileTime{60'000};
  std::chrono::milliseconds entryTime{20'000};
  // An entry gets the base plus a share per compressed byte (tries) or per uncompressed byte (work),
  // up to the maximum; always within what the file has left. One try per bit reaches every bit of a
  // small part; the base leaves room for two flips in a part of a few KiB, where the candidates for the
  // first each take a search for the second. Work, not tries, is what bounds the time of a search.
  std::uint64_t fileTries = 4'000'000;
  std::uint64_t entryTriesBase = 262'144;
  std::uint64_t entryTriesPerByte = 32;
  std::uint64_t entryTriesMax = 1'048'576;
  // Work: bytes decoded (output and input) by the tries and by the first passes over the stream.
  std::uint64_t fileWork = std::uint64_t{4} << 30;
  std::uint64_t entryWorkBase = std::uint64_t{128} << 20;
  std::uint64_t entryWorkPerByte = 64;
  std::uint64_t entryWorkMax = std::uint64_t{2} << 30;
};

// Limits for the fuzz targets: the same search, a few dozen tries per file.
RestoreLimits SmallRestoreLimits();

class RestoreBudget;

// One entry's share. Try() counts a candidate (or `count` of them) and says whether it may be tried; Spend() counts the
// work a try or a first pass over the stream did, and ends the allowance once it is all spent.
class EntryAllowance {
 public:
  bool Try(std::uint64_t count = 1);
  void Spend(std::uint64_t work);
  // Whether work that is not a try (the first pass over the stream) may go on: no Stop, and the
  // safety net's time left.
  bool TimeLeft() const;
  std::uint64_t tries() const { return tries_; }
  std::uint64_t maxTries() const { return maxTries_; }
  std::uint64_t work() const { return work_; }
  std::uint64_t maxWork() const { return maxWork_; }
  // True once a try was refused (budget, time or Stop) or the work is spent.
  bool exhausted() const { return exhausted_; }

 private:
  friend class RestoreBudget;
  EntryAllowance(RestoreBudget& budget, std::uint64_t maxTries, std::uint64_t maxWork,
                 std::chrono::steady_clock::time_point deadline)
      : budget_(budget), maxTries_(maxTries), maxWork_(maxWork), deadline_(deadline) {}

  RestoreBudget& budget_;
  std::uint64_t maxTries_;
  std::uint64_t maxWork_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t tries_ = 0;
  std::uint64_t work_ = 0;
  bool exhausted_ = false;
};

class RestoreBudget {
 public:
  // `frame` may be null (no Stop flag to honour).
  explicit RestoreBudget(const MainFrameSurface* frame, RestoreLimits limits = {});

  EntryAllowance ForEntry(std::uint64_t compressedSize, std::uint64_t uncompressedSize);
  std::uint64_t triesSpent() const { return triesSpent_; }
  std::uint64_t workSpent() const { return workSpent_; }
  const RestoreLimits& limits() const { return limits_; }
  // False once the Stop flag is cleared.
  bool running() const { return !frame_ || frame_->IsProcessing(); }

 private:
  friend class EntryAllowance;

  const MainFrameSurface* frame_;
  RestoreLimits limits_;
  std::chrono::steady_clock::time_point fileDeadline_;
  std::uint64_t triesSpent_ = 0;
  std::uint64_t workSpent_ = 0;
};
