#include "salvage/restore/crc_single_bit.h"

#include <array>

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;

// The byte-wise table of the reflected CRC-32, and its inverse by the table's top byte: the top bytes of
// the 256 entries are all different, which is what lets a zero-byte step be undone.
struct CrcTables {
  std::array<std::uint32_t, 256> step{};
  std::array<std::uint8_t, 256> indexOfTopByte{};
  constexpr CrcTables() {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? kReflectedPolynomial ^ (c >> 1) : c >> 1;
      step[n] = c;
      indexOfTopByte[c >> 24] = static_cast<std::uint8_t>(n);
    }
  }
};

constexpr CrcTables kTables;

// One zero byte through the CRC register undone: the register it came from.
std::uint32_t UndoZeroByte(std::uint32_t after) {
  const std::uint8_t low = kTables.indexOfTopByte[after >> 24];
  return ((after ^ kTables.step[low]) << 8) | low;
}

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
