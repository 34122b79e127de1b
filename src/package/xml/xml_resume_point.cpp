/*
 * Judges one tag found after damage against the elements still open. JudgeResumePoint reads the
 * name, refuses one that IsStrictName does not accept, and then tries the possible places in a
 * fixed order: for an end tag its open element; for a start tag a parent already seen with such a
 * child, then a holder allowed for a known name, and last the canonical containers. The stack is
 * only read here; closing and opening elements is left to the caller, who gets the number to keep
 * and the containers to open.
 */
#include "package/xml/xml_resume_point.h"

namespace {

// Longer names than any vocabulary has are no names but damage.
constexpr std::size_t kLongestName = 256;

// Bytes from 0x80 up pass without decoding the UTF-8, so this is looser than XML's own name rules.
bool IsNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }

bool IsNameByte(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool EndsTagName(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/'; }

// Where the stand-in containers meet the open stack: those already open below the root stay.
ResumePoint BelowRoot(std::vector<OpenXmlElement> standIns, const XmlOpenStack& stack) {
  ResumePoint point{1, {}};
  std::size_t matched = 0;
  while (matched < standIns.size() && point.keep < stack.depth() &&
         stack.elements()[point.keep].qualifiedName == standIns[matched].qualifiedName) {
    ++point.keep;
    ++matched;
  }
  point.standIns.assign(standIns.begin() + static_cast<std::ptrdiff_t>(matched), standIns.end());
  return point;
}

}  // namespace

std::string_view TagNameAt(std::string_view bytes) {
  std::size_t start = bytes.starts_with("</") ? 2 : 1;
  if (bytes.size() <= start || !IsNameStart(static_cast<unsigned char>(bytes[start]))) return {};
  std::size_t end = start;
  while (end < bytes.size() && end - start <= kLongestName && IsNameByte(static_cast<unsigned char>(bytes[end]))) ++end;
  // The loop may run one byte past the limit, so a name of 256 bytes passes and a longer one shows
  // up as 257. A name that reaches the end of the bytes is refused because it may be cut short.
  if (end >= bytes.size() || end - start > kLongestName || !EndsTagName(bytes[end])) return {};
  return bytes.substr(start, end - start);
}

std::size_t TagLengthAt(std::string_view bytes) {
  char quote = 0;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    } else if (c == '<') {
      return 0;  // a tag never holds an unquoted '<'
    }
  }
  return 0;
}

bool IsStrictName(std::string_view qualifiedName, const XmlOpenStack& stack) {
  const std::size_t colon = qualifiedName.find(':');
  if (colon == std::string_view::npos) return stack.WritesUnprefixedNames();
  if (colon == 0 || colon + 1 == qualifiedName.size() || qualifiedName.find(':', colon + 1) != std::string_view::npos)
    return false;
  return stack.Declares(qualifiedName.substr(0, colon));
}

std::optional<ResumePoint> JudgeResumePoint(std::string_view bytes, const XmlOpenStack& stack,
                                            const CanonicalRoot* root) {
  const std::string_view name = TagNameAt(bytes);
  if (name.empty() || stack.empty() || !IsStrictName(name, stack)) return std::nullopt;
  if (bytes.starts_with("</")) {
    const std::size_t open = stack.InnermostNamed(name);
    if (open == XmlOpenStack::kNotFound) return std::nullopt;
    // Keeps the element the end tag names, so that the tag itself closes it. If it is at index 2
    // of five open elements, keep is 3: indices 3 and 4 are closed first.
    return ResumePoint{open + 1, {}};
  }
  const std::size_t colon = name.find(':');
  const std::string* ns = stack.Resolve(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon));
  // Both views borrow, from the stack's bindings and from the input bytes, so the name must not
  // outlive either. The namespace is empty for an unprefixed name when no default namespace is in
  // force.
  const XmlName element{ns ? std::string_view(*ns) : std::string_view(),
                        colon == std::string_view::npos ? name : name.substr(colon + 1)};
  const std::size_t parent = stack.InnermostParentOf(element);
  if (parent != XmlOpenStack::kNotFound) return ResumePoint{parent + 1, {}};
  // A known name not seen there before stands in the innermost element that may hold it.
  if (IsKnownElement(element, stack.vocabulary())) {
    const std::size_t holder = stack.InnermostHolderOf(element);
    if (holder != XmlOpenStack::kNotFound) return ResumePoint{holder + 1, {}};
  }
  if (!root) return std::nullopt;
  std::vector<OpenXmlElement> standIns = StandInContainers(*root, name);
  if (standIns.empty()) return std::nullopt;
  return BelowRoot(std::move(standIns), stack);
}
