#pragma once
// Where one flipped bit lies in data whose CRC-32 (the ZIP/zlib CRC) no longer matches, found from the
// CRC's syndrome alone: a single-bit error in a message shorter than 2^32 - 1 bits changes the CRC by a
// value that no other single-bit position gives, so no trial is needed.

#include <cstdint>
#include <optional>

// The position (byte * 8 + bit, bit 0 the byte's lowest bit) of the one bit whose flip turns data of
// `length` bytes with CRC-32 `actual` into data with CRC-32 `expected`. Nothing when the CRCs are equal,
// when no single bit of the data explains the difference, or when the difference is itself one bit:
// then the stored CRC is the damaged field and the data is taken as it is. Time linear in `length`,
// a few nanoseconds a byte, no allocation.
std::optional<std::uint64_t> LocateFlippedBit(std::uint32_t actual, std::uint32_t expected, std::uint64_t length);
