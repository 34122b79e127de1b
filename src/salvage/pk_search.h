#pragma once
// Finds where the two bytes "PK" start, the first half of every ZIP signature. The scanner tests only
// the windows this finds, so it sets the scanner's speed: on random data a lone 'P' comes every 256
// bytes but "PK" only every 64 KiB.

#include <cstdint>

// The first position in [p, end) where "PK" starts, or `end`. The byte at `end` must be readable.
const std::uint8_t* FindPk(const std::uint8_t* p, const std::uint8_t* end);
