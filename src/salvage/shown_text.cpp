#include "salvage/shown_text.h"

namespace {

// The byte a character stands for when it must be escaped; -1 when it shows as it is.
int ControlByte(wchar_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return static_cast<int>(c);
  if (c >= 0xDC80 && c <= 0xDC9F) return static_cast<int>(c - 0xDC00);
  return -1;
}

}  // namespace

std::wstring EscapeControlCharacters(std::wstring_view text) {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring shown;
  shown.reserve(text.size());
  for (wchar_t c : text) {
    const int byte = ControlByte(c);
    if (byte < 0) {
      shown += c;
      continue;
    }
    shown += L"\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
  }
  return shown;
}

std::wstring ShownLogLine(std::wstring_view line) {
  std::size_t body = line.size();
  while (body >= 2 && line.substr(body - 2, 2) == L"\r\n") body -= 2;
  return EscapeControlCharacters(line.substr(0, body)) + std::wstring(line.substr(body));
}
