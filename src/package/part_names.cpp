/*
 * Turns part names that XML cannot hold into names it can, renames the files on disk to match, and
 * tells why a text is not well-formed XML. RenameUnlistableParts compares each name with its
 * XmlSafePartName and moves just the files whose name changes; the pairs it returns tell the
 * caller which names in its own list are now out of date.
 */
#include "package/part_names.h"

#include <expat.h>
#include <stdio.h>

#include <memory>

#include "archive/wide_text.h"
#include "package/package_files.h"

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool XmlForbidsByte(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r'; }

// U+FFFE or U+FFFF in UTF-8.
bool IsNonCharacterAt(std::string_view text, std::size_t at) {
  // Near the end of the text substr merely comes out shorter, but the third byte needs its own
  // bounds check.
  return text.substr(at, 2) == "\xEF\xBF" && at + 2 < text.size() &&
         (static_cast<unsigned char>(text[at + 2]) == 0xBE || static_cast<unsigned char>(text[at + 2]) == 0xBF);
}

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// `part` with every byte that is no part of UTF-8 replaced by U+FFFD: an XML document is UTF-8 through
// and through, so such a byte cannot stand in the manifest in any form.
std::string WithoutStrayBytes(std::string_view part) {
  std::wstring text = FromUtf8(part);
  for (wchar_t& c : text)
    if (c >= 0xDC80 && c <= 0xDCFF) c = 0xFFFD;
  return ToUtf8(text);
}

}  // namespace

std::string XmlSafePartName(std::string_view original) {
  const std::string part = WithoutStrayBytes(original);
  std::string safe;
  safe.reserve(part.size());
  for (std::size_t at = 0; at < part.size(); ++at) {
    const auto byte = static_cast<unsigned char>(part[at]);
    if (XmlForbidsByte(byte)) {
      // U+2400 + the control character: E2 90 80..9F.
      safe += "\xE2\x90";
      // For U+0001 this gives 0x81, and E2 90 81 is U+2401.
      safe += static_cast<char>(0x80 + byte);
    } else if (IsNonCharacterAt(part, at)) {
      safe += kReplacementCharacter;
      // The loop's own increment steps over the third byte.
      at += 2;
    } else {
      safe += part[at];
    }
  }
  return safe;
}

std::vector<RenamedPart> RenameUnlistableParts(const std::wstring& folder, const std::vector<std::string>& parts) {
  std::vector<RenamedPart> renamed;
  for (const std::string& part : parts) {
    const std::string safe = XmlSafePartName(part);
    // The check for a taken name comes first, so such a part causes no new folders. When two parts
    // share one safe name, the first gets it and the second stays as it is.
    if (safe == part || PathExists(PartPath(folder, safe)) || !MakePartFolders(folder, safe)) continue;
    if (::rename(ToFsPath(PartPath(folder, part)).c_str(), ToFsPath(PartPath(folder, safe)).c_str()) == 0)
      renamed.push_back({part, safe});
  }
  return renamed;
}

std::string XmlFaultOf(std::string_view bytes) {
  const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) return "out of memory";
  // XML_TRUE marks the bytes as the whole document, so a missing end tag or empty input is a
  // fault.
  if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_ERROR) return {};
  return std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
         std::to_string(XML_GetCurrentLineNumber(parser.get()));
}
