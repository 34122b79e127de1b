#pragma once
// Where a raw DEFLATE stream stops looking like a compressor's output. zlib (and so LibreOffice,
// Info-ZIP and Python, which use it) always extends a match as far as it goes: the byte after a match
// never equals the byte after the match's source, unless the match has the longest length, 258, or
// the data ends there. A flipped bit turns the rest of its block into codes that still decode but
// break this rule within a few matches, long before inflate fails, and a flip that only changes one
// copied byte breaks it wherever a later match meets that byte.

#include <cstdint>
#include <optional>
#include <span>

// The input bit just after the first code whose output byte would have lengthened the match before
// it; nothing when the stream (up to its end, its first fault, or bit `stopBit`) keeps the rule.
// Time linear in the stream, memory a 32 KiB window and the code tables (see screening_decoder.h).
std::optional<std::uint64_t> FirstNonconformingBit(std::span<const std::uint8_t> stream, std::uint64_t stopBit);
