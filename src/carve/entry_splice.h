#pragma once
// Bifragment gap carving for one entry: its data begins at `dataStart` in the image, and somewhere in
// it a run of `gap` bytes of foreign clusters was put between its first and its second part. The cut
// lies on a cluster boundary, so only the places `step` bytes apart counted from the document's first
// byte are tried, and a place is accepted only when the data put together there has the entry's CRC-32
// (after inflating, for a deflated entry). Unproven entries are never rebuilt.

#include <cstdint>
#include <optional>

#include "carve/central_directory.h"

// The largest entry rebuilt this way: the two parts are held in memory while the cut is sought.
inline constexpr std::uint32_t kLargestSplicedEntry = 64u << 20;

// The number of the entry's data bytes before the cut, when a cut proves the CRC-32; 0 < result <
// packed size. Nothing when none does, the entry is too large, or its method is neither stored nor
// deflated.
std::optional<std::uint64_t> FindEntryCut(int fd, const CentralEntry& entry, std::uint64_t dataStart,
                                          std::uint64_t gap, std::uint64_t documentStart, std::uint64_t step);

// A stored entry cut twice: the first `firstCut` bytes of its data, then after `firstGap` foreign bytes
// the data up to `secondCut`, then the rest after the remaining foreign bytes.
struct TwoCuts {
  std::uint64_t firstCut = 0, firstGap = 0, secondCut = 0;
};

// The two cuts, `step` apart from the document's first byte, that prove a stored entry's CRC-32 when
// `gap` foreign bytes in all lie in its data in two runs. Nothing when none does or the entry is not
// stored.
std::optional<TwoCuts> FindTwoEntryCuts(int fd, const CentralEntry& entry, std::uint64_t dataStart, std::uint64_t gap,
                                        std::uint64_t documentStart, std::uint64_t step);

// True when the entry's data lies whole at `dataStart` (its CRC-32 matches there).
bool EntryWholeAt(int fd, const CentralEntry& entry, std::uint64_t dataStart);
