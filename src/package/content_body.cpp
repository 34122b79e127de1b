#include "package/content_body.h"

#include "package/package_xml.h"

namespace {

enum WatchBit : std::uint32_t { kBodyBit = 1u << 0, kPageBit = 1u << 1 };

const std::string kOffice(kOfficeNs);
const std::string kDraw(kDrawNs);

std::string Declarations(bool office) {
  std::string text = " xmlns:draw=\"" + kDraw + "\"";
  if (office) text = " xmlns:office=\"" + kOffice + "\"" + text;
  return text;
}

// The empty drawing's page (the built-in default content holds the same one).
std::string Page(bool declare) {
  return "<draw:page" + (declare ? Declarations(false) : std::string()) +
         " draw:name=\"page1\" draw:style-name=\"dp1\" draw:master-page-name=\"Default\"/>";
}

std::string Drawing(bool declare) {
  return "<office:drawing" + (declare ? Declarations(true) : std::string()) + ">" + Page(false) + "</office:drawing>";
}

std::string Body() { return "<office:body" + Declarations(true) + ">" + Drawing(false) + "</office:body>"; }

bool Is(const OpenXmlElement& element, std::string_view ns, std::string_view local) {
  return element.ns == ns && element.local == local;
}

}  // namespace

const std::vector<XmlName>& ContentBodyWatch() {
  static const std::vector<XmlName> watch{{kOfficeNs, "body"}, {kDrawNs, "page"}};
  return watch;
}

std::string MissingContentBody(const OpenXmlElement& closing) {
  if (Is(closing, kOfficeNs, "document-content") && !(closing.watchedChildren & kBodyBit)) return Body();
  if (Is(closing, kOfficeNs, "body") && !closing.hasChildElement) return Drawing(true);
  if (Is(closing, kOfficeNs, "drawing") && !(closing.watchedChildren & kPageBit)) return Page(true);
  return {};
}
