#pragma once
// Stream restoration: the one way into this folder for the rest of salvage.
//
// Contract. Given an entry whose data no longer matches the CRC-32 (and size) its archive recorded,
// find the flipped bit that explains the difference (in a deflated entry: or the two) and undo it.
// Only an exact match of the recorded CRC-32 and size is a restoration; anything less leaves the entry
// exactly as it was, for the usual handling (its inflated prefix, the XML rescue). The work spent is bounded by a RestoreBudget
// (restore_budget.h) drawn per damaged file and shared out per entry by size, and ends at Stop.
//
// The folder's parts: a stored entry's bit is located straight from the CRC's syndrome
// (crc_single_bit.h); a deflated entry's is searched for (flipped_bit_search.h), guided by where the
// stream stops looking like a compressor's output (compressor_conformity.h), its candidates screened
// by a small decoder of its own (screening_decoder.h, candidate_screen.h) before zlib proves them. Where the CRC-32 alone
// is no proof (a stored entry beyond kSyndromeAloneLongest, a search that spent very many tries, two
// flipped bits), the restored bytes must also pass a check of their own that they failed as found
// (independent_proof.h), or, for a deflated entry, the restored stream must be the one the compressor
// writes for the restored bytes and the damaged one not (recompression_check.h).

#include <cstdint>
#include <string>
#include <vector>

#include "salvage/restore/restore_budget.h"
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
  // recorded one by one flipped bit, flips that bit back in `fd` (beyond kSyndromeAloneLongest only when
  // the second proof holds; otherwise `fd` is left as found). True when it did.
  bool RestoreStored(const SalvageEntry& entry, int fd);

  // A deflated entry whose stream failed, ended short or inflated to the wrong CRC-32: searches its data
  // in `damaged` for one flipped bit (else two) and, when they restore it exactly, writes the restored output at
  // `targetPath` (replacing what stands there). True when it did; a write the system refused sets
  // `failure` and gives false.
  bool RestoreDeflated(const SalvageEntry& entry, int damaged, const std::wstring& targetPath, bool xmlText,
                       std::wstring& failure);

  // Entry names (as in the scan table) restored so far, and how many bits each had flipped (1 or 2).
  const std::vector<std::wstring>& restored() const { return restored_; }
  const std::vector<int>& restoredBits() const { return restoredBits_; }
  const RestoreBudget& budget() const { return budget_; }

 private:
  RestoreBudget budget_;
  std::vector<std::wstring> restored_;
  std::vector<int> restoredBits_;
};
