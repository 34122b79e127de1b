#pragma once
// A flipped bit that breaks no rule of the stream, found from the CRC-32's syndrome in one pass.
//
// Some flips leave a stream that inflates to its end with valid codes at the right size: a literal's
// code turned into another literal's code of the same length, or a match's distance (an extra bit, or
// its code turned into another of the same length and extra bits) sent to another source. The bits
// stay aligned, so the output differs only in that literal's byte (or that match's bytes) and in every
// byte later copied from them, and the first sign of damage a search could aim at is the stream's end.
//
// CRC-32 is linear: the syndrome (the CRC-32 found xor the one recorded, of equal lengths) is the CRC of
// the difference, the sum over the changed bytes of (difference) * x^(8 * bytes after it). One pass
// back from the end sums, for each byte, the powers of x of every byte copied from it (its copies,
// their copies, ...: the matches of the stream as found); a candidate then costs a few shifts and xors
// per changed byte, against a re-inflate to the end for a try. Each candidate compared counts as a try
// (its chance of a false match is that of a try); only one candidate that explains the syndrome is
// taken, and zlib proves it.
//
// Memory: the stream is decoded in segments from the last to the first (copies of the screening
// decoder taken on a first pass), so what is held is one segment's symbols and output, not the whole
// entry's.

#include <cstdint>
#include <optional>
#include <span>

#include "salvage/restore/flipped_bit_search.h"
#include "salvage/restore/restore_budget.h"

// The bit (byte * 8 + bit, 0 the byte's lowest) whose flip makes `stream` inflate to exactly
// `expected`, when the stream as it is inflates to its end at the expected size and one flip of the
// kinds above explains its CRC-32; nothing otherwise (or when the allowance ran out on the way).
std::optional<std::uint64_t> FindFlipFromSyndrome(std::span<const std::uint8_t> stream, const ExpectedOutput& expected,
                                                   EntryAllowance& allowance);
