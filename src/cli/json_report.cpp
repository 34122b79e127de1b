/*
 * Builds the JSON text by hand, by joining strings. Every text value passes through one quoting
 * function that escapes it character by character; the helpers for lists, counts and optional
 * texts build on it, and the report function joins their results in a fixed key order. UTF-8
 * strings are widened first, since the quoting works on wide characters.
 */
#include "json_report.h"

#include <cstdio>

#include "archive/wide_text.h"

namespace {

std::string Escape(wchar_t c) {
  switch (c) {
    case L'"': return "\\\"";
    case L'\\': return "\\\\";
    case L'\b': return "\\b";
    case L'\f': return "\\f";
    case L'\n': return "\\n";
    case L'\r': return "\\r";
    case L'\t': return "\\t";
    default: break;
  }
  // Room for the longest form, a backslash, 'u' and four digits, plus the closing null.
  char escaped[8];
  if (c < 0x20) {
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
    return escaped;
  }
  // A byte that was no UTF-8 is held as a lone surrogate (U+DC80..U+DCFF), which strict JSON parsers
  // refuse: it is written as the four characters \xNN instead, so a reader can still tell the byte.
  if (c >= 0xDC80 && c <= 0xDCFF) {
    // U+DCE9 minus 0xDC00 is 0xE9. The backslash is doubled in the output, so a parser reads back
    // the four characters \xe9.
    std::snprintf(escaped, sizeof escaped, "\\\\x%02x", static_cast<unsigned>(c - 0xDC00));
    return escaped;
  }
  // Other surrogates stand for no character of their own and become the replacement character.
  if (c >= 0xD800 && c <= 0xDFFF) return "\\ufffd";
  return ToUtf8(std::wstring(1, c));
}

std::string JsonStringList(const std::vector<std::string>& parts) {
  std::string list = "[";
  for (const std::string& part : parts) {
    // Longer than the opening bracket means an entry is already there, so a comma is due; an empty
    // list stays "[]".
    if (list.size() > 1) list += ",";
    list += JsonString(FromUtf8(part));
  }
  return list + "]";
}

// The map is ordered, so the keys come out sorted by part name, the same way on each run.
std::string JsonCounts(const std::map<std::string, std::size_t>& counts) {
  std::string object = "{";
  for (const auto& [part, count] : counts) {
    if (object.size() > 1) object += ",";
    object += JsonString(FromUtf8(part)) + ":" + std::to_string(count);
  }
  return object + "}";
}

// Empty means absent here, so readers get null and never an empty string.
std::string JsonOptional(const std::wstring& text) { return text.empty() ? "null" : JsonString(text); }

std::string LeftOutList(const std::vector<FileReport::LeftOut>& leftOut) {
  std::string list = "[";
  for (const FileReport::LeftOut& entry : leftOut) {
    if (list.size() > 1) list += ",";
    list += "{\"entry\":" + JsonString(entry.entry) + ",\"reason\":" + JsonString(entry.reason) + "}";
  }
  return list + "]";
}

}  // namespace

std::string JsonString(const std::wstring& text) {
  std::string quoted = "\"";
  for (wchar_t c : text) quoted += Escape(c);
  return quoted + "\"";
}

// The keys are written even when their values are empty, zero or null, so each report has the same
// shape.
std::string FileReportJson(const FileReport& r) {
  return "{\"file\":" + JsonString(r.file) + ",\"outcome\":" + JsonString(FromUtf8(r.outcome)) +
         ",\"entries_found\":" + std::to_string(r.entriesFound) + ",\"entries_written\":" +
         std::to_string(r.entriesWritten) + ",\"placeholders_written\":" + JsonStringList(r.placeholders) +
         ",\"parts_mended\":" + JsonStringList(r.mendedParts) + ",\"resyncs\":" + JsonCounts(r.resyncs) +
         ",\"bits_restored\":" + JsonStringList(r.bitsRestored) +
         ",\"parts_damaged\":" + JsonStringList(r.damagedParts) +
         ",\"parts_lost\":" + JsonStringList(r.lostParts) + ",\"encrypted\":" + (r.encrypted ? "true" : "false") +
         ",\"output_archive\":" + JsonOptional(r.outputArchive) +
         ",\"reason\":" + JsonOptional(r.reason) +
         ",\"entries_left_out\":" + LeftOutList(r.leftOut) + "}";
}
