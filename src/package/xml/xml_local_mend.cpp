/*
 * Mends one token by parsing it into views of the input and writing it back with the faults
 * corrected. MendLocally picks the text or the start tag path by the first bytes; both end in
 * AppendMended, which decides character by character, and a result equal to the unmended writing
 * means no mend. MendUndeclaredPrefixes shares the tag parser and writer but edits the attribute
 * list between them. A tag that does not parse gives no mend.
 */
#include "package/xml/xml_local_mend.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end a name in a tag; expat judges the name itself when the mended tag is parsed.
bool EndsName(char c) { return IsSpace(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\''; }

bool IsDigit(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

bool AllowedCodePoint(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of a well-formed reference at the start of `text` ("&amp;", "&#65;", "&#x41;"), 0 for a
// bare '&'. Only the predefined entities count: a drawing declares no others.
std::size_t ReferenceLength(std::string_view text) {
  // `text` must start with '&'. The highest code point, "&#x10FFFF;", has its semicolon at 9, so
  // 12 leaves room for a few leading zeros while a distant semicolon is not taken for this
  // reference's end.
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos || semicolon > 12) return 0;
  const std::string_view name = text.substr(1, semicolon - 1);
  for (std::string_view known : {"amp", "lt", "gt", "quot", "apos"})
    if (name == known) return semicolon + 1;
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [hex](char c) { return IsDigit(c, hex); }))
    return 0;
  std::uint32_t value = 0;
  for (char c : digits) {
    const std::uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * (hex ? 16 : 10) + digit;
    // Checked after each digit, so the next multiplication cannot overflow. "&#x41;" gives 4, then
    // 4 * 16 + 1 = 65, and the length 6.
    if (value > 0x10FFFF) return 0;
  }
  // A reference to a forbidden character, such as "&#0;", counts as a bare '&' and comes out as
  // "&amp;#0;".
  return AllowedCodePoint(value) ? semicolon + 1 : 0;
}

// Appends `text` (character data or an attribute value without its quotes) with its faults mended.
void AppendMended(std::string_view text, bool inAttribute, std::string& out) {
  // The test for "]]" below looks at `out`, not at `text`, so a dropped byte between "]]" and '>'
  // cannot let the forbidden sequence through.
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '&') {
      const std::size_t reference = ReferenceLength(text.substr(i));
      out += reference ? text.substr(i, reference) : std::string_view("&amp;");
      i += reference ? reference : 1;
    } else if (c == '<') {
      out += "&lt;";
      ++i;
    } else if (c == '>' && !inAttribute && out.size() >= 2 && out.ends_with("]]")) {
      out += "&gt;";  // "]]>" may not stand in text
      ++i;
    } else if (const std::size_t length = AllowedCharacterLength(text.substr(i))) {
      out += text.substr(i, length);
      i += length;
    } else {
      // The rest of a broken sequence comes round again byte by byte: of C3 28 the first is
      // dropped and the second, '(', is kept.
      ++i;  // a byte that starts no allowed character is dropped
    }
  }
}

struct Attribute {
  std::string_view name;
  std::string_view value;
  char quote;
};

struct ParsedTag {
  std::string_view name;
  std::vector<Attribute> attributes;
  bool empty = false;     // ends in "/>"
  std::size_t length = 0;  // from '<' to '>' inclusive
};

std::string_view TakeName(std::string_view bytes, std::size_t& i) {
  const std::size_t start = i;
  while (i < bytes.size() && !EndsName(bytes[i])) ++i;
  return bytes.substr(start, i - start);
}

void SkipSpace(std::string_view bytes, std::size_t& i) {
  while (i < bytes.size() && IsSpace(bytes[i])) ++i;
}

// Reads `<name (attr="value")* /?>`, where a value may hold anything but its own quote.
std::optional<ParsedTag> ParseStartTag(std::string_view bytes) {
  ParsedTag tag;
  std::size_t i = 1;
  tag.name = TakeName(bytes, i);
  if (tag.name.empty()) return std::nullopt;
  for (;;) {
    const std::size_t beforeSpace = i;
    SkipSpace(bytes, i);
    if (i >= bytes.size()) return std::nullopt;
    if (bytes[i] == '>' || (bytes[i] == '/' && i + 1 < bytes.size() && bytes[i + 1] == '>')) {
      tag.empty = bytes[i] == '/';
      tag.length = i + (tag.empty ? 2 : 1);
      return tag;
    }
    if (i == beforeSpace) return std::nullopt;  // attributes are set apart by space
    Attribute attribute{TakeName(bytes, i), {}, 0};
    SkipSpace(bytes, i);
    if (attribute.name.empty() || i >= bytes.size() || bytes[i] != '=') return std::nullopt;
    ++i;
    SkipSpace(bytes, i);
    if (i >= bytes.size() || (bytes[i] != '"' && bytes[i] != '\'')) return std::nullopt;
    attribute.quote = bytes[i++];
    // A lost closing quote makes the value run on to the next one: x="1 y="2" reads the value `1
    // y=`, then finds no space before the 2, and the tag is given up.
    const std::size_t end = bytes.find(attribute.quote, i);
    if (end == std::string_view::npos) return std::nullopt;
    attribute.value = bytes.substr(i, end - i);
    i = end + 1;
    tag.attributes.push_back(attribute);
  }
}

// The tag written back, mended or as it came (a tag that comes back the same when mended held none of
// these faults; only its spacing may differ from the original bytes).
std::string WriteTag(const ParsedTag& tag, bool mend) {
  std::string out = "<" + std::string(tag.name);
  std::vector<std::string_view> written;
  for (const Attribute& attribute : tag.attributes) {
    if (mend && std::find(written.begin(), written.end(), attribute.name) != written.end()) continue;  // keep the first
    written.push_back(attribute.name);
    out += ' ';
    out += attribute.name;
    out += '=';
    out += attribute.quote;
    if (mend)
      AppendMended(attribute.value, true, out);
    else
      out += attribute.value;
    // The value was cut at its own quote character, so it holds none and needs no escape for it.
    out += attribute.quote;
  }
  return out + (tag.empty ? "/>" : ">");
}

std::optional<LocalMend> MendStartTag(std::string_view bytes) {
  const std::optional<ParsedTag> tag = ParseStartTag(bytes);
  if (!tag) return std::nullopt;
  LocalMend mend{tag->length, WriteTag(*tag, true)};
  if (mend.replacement == WriteTag(*tag, false)) return std::nullopt;
  return mend;
}

std::optional<LocalMend> MendText(std::string_view bytes) {
  const std::size_t end = bytes.find('<');
  // Without a '<' the run may go on past these bytes, so its end is unknown.
  if (end == std::string_view::npos) return std::nullopt;
  LocalMend mend{end, {}};
  AppendMended(bytes.substr(0, end), false, mend.replacement);
  if (mend.replacement == bytes.substr(0, end)) return std::nullopt;
  return mend;
}

std::string_view PrefixOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

}  // namespace

std::optional<LocalMend> MendUndeclaredPrefixes(std::string_view bytes,
                                                const std::function<bool(std::string_view)>& declared,
                                                std::string_view placeholderNs) {
  if (!bytes.starts_with("<") || bytes.starts_with("</")) return std::nullopt;
  std::optional<ParsedTag> tag = ParseStartTag(bytes);
  if (!tag) return std::nullopt;
  // Collected before any attribute is judged, because a declaration may follow its use within the
  // tag; `substr(6)` skips "xmlns:".
  std::vector<std::string_view> ownDeclarations;
  for (const Attribute& attribute : tag->attributes)
    if (PrefixOf(attribute.name) == "xmlns") ownDeclarations.push_back(attribute.name.substr(6));
  const auto bound = [&](std::string_view prefix) {
    return prefix.empty() || prefix == "xml" || prefix == "xmlns" || declared(prefix) ||
           std::find(ownDeclarations.begin(), ownDeclarations.end(), prefix) != ownDeclarations.end();
  };
  const std::size_t before = tag->attributes.size();
  // The prefix "xmlns" and the empty one pass `bound`, so declarations and plain attributes stay.
  std::erase_if(tag->attributes, [&](const Attribute& attribute) { return !bound(PrefixOf(attribute.name)); });
  const std::string_view prefix = PrefixOf(tag->name);
  const bool placeholder = !bound(prefix);
  if (!placeholder && tag->attributes.size() == before) return std::nullopt;
  std::string replacement = WriteTag(*tag, true);
  if (placeholder) {
    // The declaration goes in before the closing ">" or "/>", one or two bytes from the end.
    // `placeholderNs` is written unescaped, so it must hold no double quote, '&' or '<'.
    const std::size_t end = replacement.size() - (tag->empty ? 2 : 1);
    replacement.insert(end, " xmlns:" + std::string(prefix) + "=\"" + std::string(placeholderNs) + "\"");
  }
  return LocalMend{tag->length, std::move(replacement)};
}

std::size_t AllowedCharacterLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return AllowedCodePoint(lead) ? 1 : 0;
  // Bytes 80 to C1 start nothing: they are continuation bytes or could begin just an overlong form
  // of an ASCII character.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || bytes.size() < length) return 0;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. E2 82 AC gives 2, then 130, then
  // 8364, which is U+20AC.
  std::uint32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  // ED A0 80 decodes to the surrogate D800, and E0 80 80 to 0, below the smallest value for three
  // bytes; both give 0.
  return value >= smallest && AllowedCodePoint(value) ? length : 0;
}

std::optional<LocalMend> MendLocally(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  if (bytes[0] != '<') return MendText(bytes);
  // EndsName also turns away end tags, by their '/'; comments, CDATA sections and instructions go
  // out by '!' and '?'.
  if (bytes.size() < 2 || EndsName(bytes[1]) || bytes[1] == '!' || bytes[1] == '?') return std::nullopt;
  return MendStartTag(bytes);
}
