#pragma once
// Bytes that UTF-8 XML text never holds: the control characters XML 1.0 forbids, and the bytes no
// UTF-8 sequence uses. One of them in an XML part's output marks damage.

#include <array>
#include <cstdint>

namespace xml_bytes_detail {
struct ForeignToXml {
  std::array<bool, 256> byte{};
  constexpr ForeignToXml() {
    for (int c = 0; c < 0x20; ++c) byte[c] = c != '\t' && c != '\n' && c != '\r';
    byte[0xC0] = byte[0xC1] = true;
    for (int c = 0xF5; c <= 0xFF; ++c) byte[c] = true;
  }
};
inline constexpr ForeignToXml kForeignToXml;
}  // namespace xml_bytes_detail

inline bool IsForeignToXml(std::uint8_t byte) { return xml_bytes_detail::kForeignToXml.byte[byte]; }
