/*
 * Reduces a message's mark-up to plain text in one pass from left to right: tags vanish or become
 * line breaks, known entities are decoded, and the rest is copied. Stderr complaints take a
 * separate path that escapes control characters and leaves mark-up alone.
 */
#include "console_text.h"

#include <cstdio>
#include <cwctype>

#include "archive/wide_text.h"
#include "salvage/shown_text.h"

namespace {

// The character an entity (the text between '&' and ';') stands for, or 0 when it is not known.
wchar_t EntityCharacter(std::wstring_view name) {
  if (name == L"amp") return L'&';
  if (name == L"lt") return L'<';
  if (name == L"gt") return L'>';
  if (name == L"quot") return L'"';
  if (name == L"apos") return L'\'';
  if (name == L"nbsp") return L' ';
  if (name.size() < 2 || name[0] != L'#') return 0;
  const bool hex = name[1] == L'x' || name[1] == L'X';
  unsigned long value = 0;
  const std::wstring_view digits = name.substr(hex ? 2 : 1);
  // At most six digits, so the sum below cannot overflow before the range check. "#x41" gives 4 *
  // 16 + 1 = 65, 'A'.
  if (digits.empty() || digits.size() > 6) return 0;
  for (wchar_t c : digits) {
    if (!(hex ? std::iswxdigit(c) : std::iswdigit(c))) return 0;
    value = value * (hex ? 16 : 10) + static_cast<unsigned long>(std::iswdigit(c) ? c - L'0' : (std::towlower(c) - L'a' + 10));
  }
  return value == 0 || value > 0x10FFFF ? 0 : static_cast<wchar_t>(value);
}

// Slashes and spaces before the name are skipped, so "/p" counts like "p", and "br/" ends at its
// slash.
bool IsLineBreakTag(std::wstring_view tag) {
  std::wstring name;
  for (wchar_t c : tag) {
    if (c == L' ' || c == L'/' || c == L'>') {
      if (!name.empty()) break;
      continue;
    }
    name += static_cast<wchar_t>(std::towlower(c));
  }
  return name == L"br" || name == L"p";
}

}  // namespace

std::wstring PlainText(std::wstring_view html) {
  std::wstring out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const wchar_t c = html[i];
    if (c == L'<') {
      const std::size_t end = html.find(L'>', i);
      // An unclosed tag drops the rest of the text.
      if (end == std::wstring_view::npos) break;
      if (IsLineBreakTag(html.substr(i + 1, end - i - 1)) && !out.empty()) out += L'\n';
      i = end;
    } else if (c == L'&') {
      const std::size_t end = html.find(L';', i);
      // When nothing is decoded only the '&' is copied, and the scan goes on right behind it.
      const wchar_t decoded = end == std::wstring_view::npos ? 0 : EntityCharacter(html.substr(i + 1, end - i - 1));
      if (decoded) {
        out += decoded;
        i = end;
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

void Complain(const std::wstring& text) {
  std::fprintf(stderr, "odrevo-cli: %s\n", ToUtf8(EscapeControlCharacters(text)).c_str());
}
