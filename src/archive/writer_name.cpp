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

void NormaliseEntryName(std::string& name, bool folder) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (folder && name.back() != '/') name += '/';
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
