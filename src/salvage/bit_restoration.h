#pragma once
// Undoing one flipped bit in a salvaged entry, proved by the entry's CRC-32 and size: a stored entry's
// bit is located straight from the CRC's syndrome; a deflated entry's is searched for (see
// flipped_bit_search.h). Only an exact match is a restoration; an entry that no single bit restores is
// left as it was, for the usual handling (its inflated prefix, the XML rescue).

#include <cstdint>
#include <string>
#include <vector>

#include "salvage/restore_budget.h"
#include "salvage/salvage_entry.h"

// The largest entries searched: the compressed data is held in memory while it is searched, and a try
// may inflate the whole output.
inline constexpr std::uint64_t kLargestSearchedCompressed = 64u << 20;
inline constexpr std::uint64_t kLargestSearchedOutput = 256u << 20;

// One damaged file's restorations: its budget and the entries restored, in the order they were.
class BitRestoration {
 public:
  explicit BitRestoration(const MainFrameSurface* frame, RestoreLimits limits = {}) : budget_(frame, limits) {}

  // A stored copy of `entry` written (not yet committed) to `fd`: when its CRC-32 differs from the
  // recorded one by one flipped bit, flips that bit back in `fd`. True when it did.
  bool RestoreStored(const SalvageEntry& entry, int fd);

  // A deflated entry whose stream failed, ended short or inflated to the wrong CRC-32: searches its data
  // in `damaged` for one flipped bit and, when one restores it exactly, writes the restored output at
  // `targetPath` (replacing what stands there). True when it did; a write the system refused sets
  // `failure` and gives false.
  bool RestoreDeflated(const SalvageEntry& entry, int damaged, const std::wstring& targetPath, bool xmlText,
                       std::wstring& failure);

  // Entry names (as in the scan table) restored so far.
  const std::vector<std::wstring>& restored() const { return restored_; }
  const RestoreBudget& budget() const { return budget_; }

 private:
  RestoreBudget budget_;
  std::vector<std::wstring> restored_;
};
