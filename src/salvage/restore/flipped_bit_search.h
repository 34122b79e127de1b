#pragma once
// The search for one flipped bit (or two) in a raw DEFLATE stream whose output no longer matches the
// CRC-32 and size its archive recorded. Only an exact match of both is accepted: anything else is no
// repair.
//
// Where it looks: a first pass inflates the damaged stream up to its first sign of damage (the inflate
// error, output beyond the recorded size, the stream ending early or short, for XML text a byte that
// XML never holds, or the first place where the stream stops looking like a compressor's output, see
// compressor_conformity.h). The flipped bit lies before that sign. The few hundred bits just before it
// are tried first (most flips show within a few symbols), then the headers of the last two blocks begun
// before it (a flipped code-length bit garbles a whole block before anything fails), then every other
// bit before the sign, nearest first, while the allowance lasts.
//
// How it tries cheaply: the first pass keeps inflate snapshots (inflateCopy) every few KiB and at each
// block start, with the CRC and size of the output so far; a candidate re-inflates only from the
// nearest snapshot before its bit (bits already drawn into the inflater's bit buffer are put back
// through inflatePrime) and is dropped at its first error, at output beyond the size, or at a byte XML
// never holds. Before that, the screening decoder (screening_decoder.h) decodes the candidate from its
// own nearest copy and drops most wrong ones within a few symbols; zlib proves only what it lets by.
//
// A stream that inflates to its end at the right size with only its CRC-32 wrong, and whose flip is not
// among the candidates nearest its sign of damage, is then weighed in one pass against every flip that
// keeps its bits aligned (syndrome_flip.h).
//
// Two flips: when no single bit restores the stream, the candidates for the flip whose damage shows
// first are the bits nearest before the first broken rule whose flip moves that rule further on, the
// furthest moved first; for each, the other flip is searched for in the stream with it undone: from
// the syndrome when that stream breaks no rule to its end, else back from its own first broken rule.
// The same allowance bounds both. Two flips that both break no rule show no sign to start from and are
// not searched: the CRC-32 cannot single out one pair among the square of an entry's candidates.

#include <cstdint>
#include <optional>
#include <span>

#include "salvage/restore/restore_budget.h"

struct ExpectedOutput {
  std::uint32_t crc32 = 0;
  std::uint64_t size = 0;
  bool xmlText = false;  // the output is UTF-8 XML: control characters and bytes UTF-8 never uses mark damage
};

struct FlipSearchResult {
  std::optional<std::uint64_t> bit;  // byte * 8 + bit (0 = the byte's lowest) of the flip that restores it
  std::optional<std::uint64_t> secondBit;  // with two flips, the later one (`bit` the earlier)
  bool alreadyIntact = false;        // the stream inflates to the expected CRC and size as it is
  std::uint64_t damageBit = 0;       // where the first pass saw the first sign of damage
};

// Searches `compressed` (a raw DEFLATE stream; the bytes are flipped and put back while trying, and are
// unchanged on return) for the one bit (else the two bits) whose flip makes it inflate to exactly
// `expected`. Every
// candidate draws one try from `allowance`; the search ends when the allowance refuses.
FlipSearchResult FindFlippedBit(std::span<std::uint8_t> compressed, const ExpectedOutput& expected,
                                EntryAllowance& allowance);
