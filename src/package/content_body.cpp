/*
 * Builds the markup that gives a damaged content.xml a usable body again. The kUnits table drives
 * it, pairing each document kind with its smallest element and the bits that show one is already
 * there. The string helpers nest: Body wraps KindElement, which wraps UnitMarkup, and only the
 * outermost of them declares namespaces. MissingContentBody tests the bits of the children that
 * ContentBodyWatch lists.
 */
#include "package/content_body.h"

#include <array>

#include "package/package_xml.h"

namespace {

constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";

// Each bit's position is the index of that child in ContentBodyWatch's list: body 0, page 1,
// paragraph 2, heading 3, table 4. Change both together, or the tests look at the wrong element.
enum WatchBit : std::uint32_t {
  kBodyBit = 1u << 0,
  kPageBit = 1u << 1,
  kParagraphBit = 1u << 2,
  kHeadingBit = 1u << 3,
  kTableBit = 1u << 4,
};

// The smallest thing a document of one kind holds, and what counts as already having one.
struct Unit {
  DocumentKind kind;
  std::string_view prefix;
  std::string_view ns;
  std::string_view element;
  // This must also close the element, since UnitMarkup adds nothing after it.
  std::string_view rest;  // the markup after the element's name (and its declaration)
  std::uint32_t presentBits;
};

// The drawing's page is the built-in default content's own; a slide is a page too.
constexpr std::string_view kPageRest = " draw:name=\"page1\" draw:style-name=\"dp1\" draw:master-page-name=\"Default\"/>";

// A text document that holds only a heading or a table already counts as filled and gets no extra
// paragraph.
constexpr std::array<Unit, 4> kUnits{{
    {DocumentKind::Text, "text", kTextNs, "p", "/>", kParagraphBit | kHeadingBit | kTableBit},
    {DocumentKind::Spreadsheet, "table", kTableNs, "table",
     " table:name=\"Sheet1\"><table:table-column/><table:table-row><table:table-cell/></table:table-row>"
     "</table:table>",
     kTableBit},
    {DocumentKind::Presentation, "draw", kDrawNs, "page", kPageRest, kPageBit},
    {DocumentKind::Drawing, "draw", kDrawNs, "page", kPageRest, kPageBit},
}};

const Unit& UnitOf(DocumentKind kind) {
  for (const Unit& unit : kUnits)
    if (unit.kind == kind) return unit;
  // The drawing entry has to stay last, because it is the fallback.
  return kUnits.back();
}

std::string Declaration(std::string_view prefix, std::string_view ns) {
  return " xmlns:" + std::string(prefix) + "=\"" + std::string(ns) + "\"";
}

// The outermost added element declares what the added markup uses; the ones inside it need not.
std::string Declarations(bool office, const Unit& unit) {
  return (office ? Declaration("office", kOfficeNs) : std::string()) + Declaration(unit.prefix, unit.ns);
}

std::string UnitMarkup(const Unit& unit, bool declare) {
  return "<" + std::string(unit.prefix) + ":" + std::string(unit.element) +
         (declare ? Declarations(false, unit) : std::string()) + std::string(unit.rest);
}

std::string KindElement(const Unit& unit, bool declare) {
  const std::string name = "office:" + std::string(BodyElementOf(unit.kind));
  // The unit is built without declarations, as this element or the body around it already carries
  // them.
  return "<" + name + (declare ? Declarations(true, unit) : std::string()) + ">" + UnitMarkup(unit, false) + "</" +
         name + ">";
}

std::string Body(const Unit& unit) {
  return "<office:body" + Declarations(true, unit) + ">" + KindElement(unit, false) + "</office:body>";
}

bool Is(const OpenXmlElement& element, std::string_view ns, std::string_view local) {
  // Compares the namespace itself, not the prefix, so documents that bind other prefixes match
  // too.
  return element.ns == ns && element.local == local;
}

}  // namespace

const std::vector<XmlName>& ContentBodyWatch() {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<XmlName> watch{
      {kOfficeNs, "body"}, {kDrawNs, "page"}, {kTextNs, "p"}, {kTextNs, "h"}, {kTableNs, "table"}};
  return watch;
}

std::string MissingContentBody(const OpenXmlElement& closing, DocumentKind kind) {
  if (Is(closing, kOfficeNs, "document-content") && !(closing.watchedChildren & kBodyBit)) return Body(UnitOf(kind));
  // One child element of whatever name is enough to keep the body from getting a second kind
  // element.
  if (Is(closing, kOfficeNs, "body") && !closing.hasChildElement) return KindElement(UnitOf(kind), true);
  for (const Unit& unit : kUnits)
    if (Is(closing, kOfficeNs, BodyElementOf(unit.kind)) && !(closing.watchedChildren & unit.presentBits))
      return UnitMarkup(unit, true);
  // Nothing to add: the element is not one of those above, or it already has its content.
  return {};
}

std::string EmptyContentBody(DocumentKind kind) { return Body(UnitOf(kind)); }
