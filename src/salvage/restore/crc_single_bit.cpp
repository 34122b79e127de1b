#include "salvage/restore/crc_single_bit.h"

#include "salvage/restore/crc32_tables.h"

namespace {

using crc32_tables::kTables;
using crc32_tables::UndoZeroByte;

bool IsSingleBit(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

std::optional<std::uint64_t> LocateFlippedBit(std::uint32_t actual, std::uint32_t expected, std::uint64_t length) {
  const std::uint32_t syndrome = actual ^ expected;
  if (syndrome == 0 || IsSingleBit(syndrome) || length == 0) return std::nullopt;
  // A flip of bit b in the last byte changes the register by step[1 << b]; each byte after the flip
  // passes that change through one zero-byte step. Walking the syndrome back one byte at a time meets
  // step[1 << b] after as many steps as bytes follow the damaged one.
  std::uint32_t change = syndrome;
  for (std::uint64_t bytesAfter = 0; bytesAfter < length; ++bytesAfter) {
    for (int bit = 0; bit < 8; ++bit)
      if (change == kTables.step[1u << bit]) return (length - 1 - bytesAfter) * 8 + static_cast<std::uint64_t>(bit);
    change = UndoZeroByte(change);
  }
  return std::nullopt;
}
