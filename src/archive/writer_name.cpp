// Entry names: conversion to the archive's code page, separators, and the stored-suffix rule.

#include <algorithm>
#include <array>
#include <cwchar>

#include "archive/wide_text.h"
#include "archive/writer_internal.h"

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::int32_t ConvertEntryName(const wchar_t* name, std::string& out) {
  if (!name) return AW_ERR_ARGS;
  const std::wstring_view wide(name, std::wcslen(name));
  // Longer names cannot be stored faithfully; shortening them could merge two entries.
  if (wide.size() > kMaxEntryNameBytes || !ToLatin1(wide, out)) return AW_ERR_ARGS;
  return AW_OK;
}

bool NormaliseEntryName(std::string& name, bool folder) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (folder && name.back() != '/') name += '/';
  return name.size() <= kMaxEntryNameBytes;
}

bool HasStoredSuffix(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kArchiveSuffixes = {
      ".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view suffix = name.substr(dot);
  return std::any_of(kArchiveSuffixes.begin(), kArchiveSuffixes.end(),
                     [&](std::string_view known) { return EqualIgnoringCase(suffix, known); });
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `rest` (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF); 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view rest) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  }
  if (length == 0 || rest.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace

bool IsUtf8BeyondAscii(std::string_view name) {
  bool beyondAscii = false;
  for (std::size_t at = 0; at < name.size();) {
    if (static_cast<unsigned char>(name[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(name.substr(at));
    if (length == 0) return false;
    beyondAscii = true;
    at += length;
  }
  return beyondAscii;
}
