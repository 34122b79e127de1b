/*
 * Converts text between wide strings and UTF-8 or Latin-1 bytes, and splits and joins '/' paths.
 * ToUtf8 and FromUtf8 work as a pair through kEscapeBase: a byte that FromUtf8 cannot decode
 * becomes one escape character, and ToUtf8 writes that character back as the single byte. ToFsPath
 * and SystemErrorText are built on these two. The functions share no state and can be called in
 * any order.
 */
#include "archive/wide_text.h"

#include <cstdint>
#include <system_error>

namespace {

// Added to an undecodable byte: a lone 0xE9 becomes U+DCE9. ASCII bytes always decode, so escapes
// start at U+DC80, inside the surrogate range that valid UTF-8 cannot produce.
constexpr wchar_t kEscapeBase = 0xDC00;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at `s[i]`, or 0 when the bytes there are not one.
std::size_t ValidSequenceLength(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len;
  char32_t min;
  if (b < 0x80) { c = b; return 1; }
  if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; min = 0x80; }
  else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; min = 0x800; }
  else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  // The minimum refuses overlong forms: C0 AF would decode to 0x2F, a '/'. Surrogates are refused
  // because ED B2 80 would decode to U+DC80, which ToUtf8 would write back as the single byte 80.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF)
      out += static_cast<char>(c - kEscapeBase);
    else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      AppendUtf8(out, 0xFFFD);
    else
      AppendUtf8(out, c);
  }
  return out;
}

std::wstring FromUtf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    const std::size_t len = ValidSequenceLength(bytes, i, c);
    if (len == 0) {
      out += static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]));
      // Only one byte is skipped, so a valid sequence that starts right after a bad byte is still
      // decoded.
      ++i;
    } else {
      out += static_cast<wchar_t>(c);
      i += len;
    }
  }
  return out;
}

std::string ToFsPath(std::wstring_view path) { return ToUtf8(path); }

std::wstring FromLatin1(std::string_view bytes) {
  std::wstring out(bytes.size(), L'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
}

bool ToLatin1(std::wstring_view text, std::string& out) {
  out.assign(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<std::uint32_t>(text[i]) > 0xFF) return false;
    out[i] = static_cast<char>(text[i]);
  }
  return true;
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  std::wstring out(folder);
  // An empty folder also gets the '/', which puts the result in the root; FolderOf returns "." for
  // a bare name, and that joins to "./name".
  if (out.empty() || out.back() != L'/') out += L'/';
  out += name;
  return out;
}

std::wstring FileNameOf(std::wstring_view path) {
  const auto cut = path.find_last_of(L'/');
  return std::wstring(cut == std::wstring_view::npos ? path : path.substr(cut + 1));
}

std::wstring FolderOf(std::wstring_view path) {
  const auto cut = path.find_last_of(L'/');
  if (cut == std::wstring_view::npos) return L".";
  return cut == 0 ? L"/" : std::wstring(path.substr(0, cut));
}

std::wstring SystemErrorText(int error) {
  return FromUtf8(std::system_category().message(error));
}
