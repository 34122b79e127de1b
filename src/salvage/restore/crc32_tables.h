#pragma once
// The byte-wise table of the reflected CRC-32 (the ZIP/zlib CRC) and what the syndrome arithmetic
// builds on it. The CRC register is an element of GF(2)[x] modulo the CRC's polynomial; a zero byte
// through the register multiplies it by x^8, and step[b] is what byte b adds to a zero register.

#include <array>
#include <cstdint>

namespace crc32_tables {

inline constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;

// step[n], and its inverse by the table's top byte: the top bytes of the 256 entries are all different,
// which is what lets a zero-byte step be undone.
struct Tables {
  std::array<std::uint32_t, 256> step{};
  std::array<std::uint8_t, 256> indexOfTopByte{};
  constexpr Tables() {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? kReflectedPolynomial ^ (c >> 1) : c >> 1;
      step[n] = c;
      indexOfTopByte[c >> 24] = static_cast<std::uint8_t>(n);
    }
  }
};

inline constexpr Tables kTables;

// One zero byte through the register (times x^8), and undone (times x^-8).
inline std::uint32_t ZeroByte(std::uint32_t before) { return (before >> 8) ^ kTables.step[before & 0xFF]; }
inline std::uint32_t UndoZeroByte(std::uint32_t after) {
  const std::uint8_t low = kTables.indexOfTopByte[after >> 24];
  return ((after ^ kTables.step[low]) << 8) | low;
}
// One zero bit through the register (times x).
inline std::uint32_t ZeroBit(std::uint32_t before) {
  return (before & 1) ? kReflectedPolynomial ^ (before >> 1) : before >> 1;
}

}  // namespace crc32_tables
