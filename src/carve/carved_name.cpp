/*
 * Turns the title inside a document's meta.xml into a usable file name. TitleOfMeta fetches the
 * raw text, and CarvedFileName cleans it through CleanedTitle before adding the extension, so
 * callers may pass the title as read. Failures along the way give an empty title, which ends in a
 * name made from the byte offset.
 */
#include "carve/carved_name.h"

#include <sys/stat.h>

#include <pugixml.hpp>

#include "archive/wide_text.h"
#include "package/package_xml.h"

namespace {

constexpr std::string_view kDublinCoreNs = "http://purl.org/dc/elements/1.1/";
// A meta.xml holds a few dozen lines; anything larger is not read for a file name.
constexpr off_t kLargestMeta = 1 << 20;
// Bytes of the UTF-8 name left for the title: the system's limit is 255, and " (9999).odt" must fit.
constexpr std::size_t kTitleBytes = 200;

// Searches depth first in document order, so the first title wins; an empty node means none.
pugi::xml_node FindTitle(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (IsElement(child, ScopeAt(child), kDublinCoreNs, "title")) return child;
    if (pugi::xml_node found = FindTitle(child)) return found;
  }
  return {};
}

bool IsLeftOut(wchar_t c) { return c < 0x20 || c == 0x7f || c == L'/' || (c >= 0x80 && c < 0xa0); }

}  // namespace

std::wstring TitleOfMeta(const std::wstring& metaPath) {
  const std::string path = ToFsPath(metaPath);
  struct stat info {};
  // lstat does not follow a symbolic link, so a link in place of meta.xml is refused.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestMeta) return L"";
  pugi::xml_document document;
  if (!document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8)) return L"";
  const pugi::xml_node title = FindTitle(document);
  return title ? FromUtf8(title.child_value()) : L"";
}

std::wstring CleanedTitle(const std::wstring& title) {
  std::wstring cleaned;
  bool space = false;
  for (wchar_t c : title) {
    if (IsLeftOut(c) || c == L' ' || c == L'\t') {
      // A gap is only remembered here and written before the next kept character: "a / b" becomes
      // "a b", and leading gaps vanish.
      space = !cleaned.empty();
      continue;
    }
    if (cleaned.empty() && c == L'.') continue;
    if (space) cleaned += L' ';
    space = false;
    cleaned += c;
    // The limit counts UTF-8 bytes, but a whole character is taken back, so no sequence is cut in
    // the middle.
    if (ToUtf8(cleaned).size() > kTitleBytes) {
      cleaned.pop_back();
      break;
    }
  }
  while (!cleaned.empty() && cleaned.back() == L'.') cleaned.pop_back();
  return cleaned;
}

std::wstring CarvedFileName(const std::wstring& title, std::uint64_t offset, const std::string& extension) {
  const std::wstring cleaned = CleanedTitle(title);
  return (cleaned.empty() ? std::to_wstring(offset) : cleaned) + L"." + FromUtf8(extension);
}
