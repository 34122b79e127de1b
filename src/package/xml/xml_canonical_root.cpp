/*
 * Supplies a sound root start tag for content.xml or styles.xml, and the containers to open around
 * an element whose own were lost. CanonicalRootFor gathers the expected element, bindings and
 * children; the other functions take that result. NeedsCanonicalRoot compares it with the root
 * actually read, CanonicalStartTag merges it with the document's own bindings into text, and
 * StandInContainers looks up what an orphaned element belongs in. Throughout, a string one or two
 * bytes off a known one counts as damaged, while a larger difference is taken for the document's
 * own choice.
 */
#include "package/xml/xml_canonical_root.h"

#include <algorithm>
#include <array>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "package/package_xml.h"
#include "package/xml/expat_feed.h"

namespace {

// What LibreOffice declares on the root of every part.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kOdfBindings{{
    {"office", kOfficeNs},
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"draw", kDrawNs},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xlink", kXlinkNs},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {"presentation", "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {"dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    {"math", "http://www.w3.org/1998/Math/MathML"},
    {"form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
    {"script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
    {"ooo", "http://openoffice.org/2004/office"},
    {"ooow", "http://openoffice.org/2004/writer"},
    {"oooc", "http://openoffice.org/2004/calc"},
    {"dom", "http://www.w3.org/2001/xml-events"},
    {"xforms", "http://www.w3.org/2002/xforms"},
    {"xsd", "http://www.w3.org/2001/XMLSchema"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"smil", "urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"},
    {"anim", "urn:oasis:names:tc:opendocument:xmlns:animation:1.0"},
    {"rpt", "http://openoffice.org/2005/report"},
    {"of", "urn:oasis:names:tc:opendocument:xmlns:of:1.2"},
    {"xhtml", "http://www.w3.org/1999/xhtml"},
    {"grddl", "http://www.w3.org/2003/g/data-view#"},
    {"officeooo", "http://openoffice.org/2009/office"},
    {"tableooo", "http://openoffice.org/2009/table"},
    {"drawooo", "http://openoffice.org/2010/draw"},
    {"calcext", "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"},
    {"loext", "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"},
    {"field", "urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0"},
    {"formx", "urn:openoffice:names:experimental:ooxml-odf-interop:xmlns:form:1.0"},
    {"css3t", "http://www.w3.org/TR/css3-text/"},
}};

// What fills the body of each kind: a lone one of these found after the damage stands in office:body
// and the kind's element.
constexpr std::array<std::pair<DocumentKind, std::string_view>, 4> kBodyFillings{{
    {DocumentKind::Drawing, "draw:page"},
    {DocumentKind::Presentation, "draw:page"},
    {DocumentKind::Text, "text:p"},
    {DocumentKind::Spreadsheet, "table:table"},
}};

// One rule for an orphan: in `part`, a `child` found outside its container is put into
// `container`, which is written without a prefix because Office adds it. The part matters, since a
// style:style belongs in automatic-styles in content.xml but in styles in styles.xml.
struct StandIn {
  std::string_view part;
  std::string_view child;      // a name whose own container was lost
  std::string_view container;  // the root's child that holds it ("" for office:body's own child)
};

constexpr std::array<StandIn, 9> kStandIns{{
    {"content.xml", "style:style", "automatic-styles"},
    {"content.xml", "text:list-style", "automatic-styles"},
    {"content.xml", "number:number-style", "automatic-styles"},
    {"styles.xml", "style:style", "styles"},
    {"styles.xml", "text:list-style", "styles"},
    {"styles.xml", "draw:marker", "styles"},
    {"styles.xml", "style:page-layout", "automatic-styles"},
    {"styles.xml", "style:master-page", "master-styles"},
    {"styles.xml", "draw:layer-set", "master-styles"},
}};

// "body" gives the qualified name "office:body", the office namespace and the local name "body".
OpenXmlElement Office(std::string_view local) {
  return {"office:" + std::string(local), std::string(kOfficeNs), std::string(local)};
}

// An empty result means the prefix is not in the table; callers use it as that test.
std::string_view UriOf(std::string_view prefix) {
  for (const auto& [known, uri] : kOdfBindings)
    if (known == prefix) return uri;
  return {};
}

// A name one or two bytes away from `wanted` at the same length: what a flipped bit or two leave.
bool IsNearMiss(std::string_view seen, std::string_view wanted) {
  // Equal strings are no near miss, so a true result always means a difference: "drav" against
  // "draw" is one, "draw" against itself is not.
  if (seen.size() != wanted.size() || seen == wanted) return false;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) differing += seen[i] != wanted[i];
  return differing <= 2;
}

// Reads at most `limit` bytes from the start of the file; one that cannot be opened or read gives
// an empty string, just as an empty file does.
std::string ReadSmallFile(const std::wstring& path, std::size_t limit) {
  const UniqueFd file = OpenForReading(path);
  std::string text(limit, '\0');
  const long long got = file.valid() ? ReadAt(file.get(), text.data(), limit, 0) : -1;
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

// What the two handlers below need, passed to them through expat's user data pointer.
struct RootBindings {
  XML_Parser parser;
  std::vector<NamespaceBinding> bindings;
};

// Expat passes a null prefix for the default namespace and a null URI where a declaration is
// undone; both are stored as "".
void OnRootNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
  static_cast<RootBindings*>(data)->bindings.push_back({prefix ? prefix : "", uri ? uri : ""});
}

// Expat reports an element's namespace declarations before its start tag, so the root's are all
// collected by now and the parse can end. XML_FALSE makes the stop final, which expat reports as
// XML_ERROR_ABORTED.
void OnRootStart(void* data, const XML_Char*, const XML_Char**) {
  XML_StopParser(static_cast<RootBindings*>(data)->parser, XML_FALSE);
}

// The declarations on the root of the package's other part, when its start tag can be read.
std::vector<NamespaceBinding> OtherPartBindings(const std::wstring& path) {
  // Only the root's start tag matters, so the rest of a large part is not read.
  const std::string head = ReadSmallFile(path, 64 * 1024);
  RootBindings read{XML_ParserCreateNS(nullptr, kExpatNamespaceSeparator), {}};
  if (!read.parser) return {};
  XML_SetUserData(read.parser, &read);
  XML_SetStartNamespaceDeclHandler(read.parser, OnRootNamespace);
  XML_SetStartElementHandler(read.parser, OnRootStart);
  // The head may break off anywhere in the file, so it is not passed as final. An abort is the
  // normal success, caused by OnRootStart; a plain OK means no start tag was completed, as with a
  // missing file, and leaves the list empty. After any other error the bindings collected so far
  // are thrown away.
  const bool rootRead = XML_Parse(read.parser, head.data(), static_cast<int>(head.size()), XML_FALSE) == XML_STATUS_OK ||
                        XML_GetErrorCode(read.parser) == XML_ERROR_ABORTED;
  XML_ParserFree(read.parser);
  return rootRead ? read.bindings : std::vector<NamespaceBinding>{};
}

bool Binds(const std::vector<NamespaceBinding>& bindings, std::string_view prefix) {
  return std::any_of(bindings.begin(), bindings.end(), [&](const NamespaceBinding& b) { return b.prefix == prefix; });
}

}  // namespace

std::optional<CanonicalRoot> CanonicalRootFor(const std::wstring& folder, std::string_view part, DocumentKind kind) {
  const bool content = part == "content.xml";
  if (!content && part != "styles.xml") return std::nullopt;
  CanonicalRoot root;
  root.element = Office(content ? "document-content" : "document-styles");
  for (const auto& [prefix, uri] : kOdfBindings) root.bindings.push_back({std::string(prefix), std::string(uri)});
  // Takes over only prefixes the table lacks, so that a foreign prefix this part uses stays bound
  // even if its own root is unreadable. A table prefix keeps the table's URI whatever the other
  // part says, and the default namespace is left out because it would change the meaning of
  // unprefixed elements.
  for (NamespaceBinding& other : OtherPartBindings(JoinPath(folder, content ? L"styles.xml" : L"content.xml")))
    if (!other.prefix.empty() && UriOf(other.prefix).empty() && !Binds(root.bindings, other.prefix))
      root.bindings.push_back(std::move(other));
  root.kind = kind;
  // Both lists follow the order the ODF schema gives these elements.
  root.children = content ? std::vector<std::string_view>{"office:scripts", "office:font-face-decls",
                                                          "office:automatic-styles", "office:body"}
                          : std::vector<std::string_view>{"office:font-face-decls", "office:styles",
                                                          "office:automatic-styles", "office:master-styles"};
  return root;
}

// Lists the containers outermost first. In the content.xml of a drawing, a draw:page gets
// office:body and then the body element of that kind, while an orphaned body element gets
// office:body alone. Other names go by kStandIns, and an empty result means no container is known
// for the name.
std::vector<OpenXmlElement> StandInContainers(const CanonicalRoot& root, std::string_view qualifiedName) {
  const bool content = root.element.local == "document-content";
  const std::string_view bodyElement = BodyElementOf(root.kind);
  for (const auto& [kind, filling] : kBodyFillings)
    if (content && kind == root.kind && qualifiedName == filling) return {Office("body"), Office(bodyElement)};
  if (content && qualifiedName == "office:" + std::string(bodyElement)) return {Office("body")};
  for (const StandIn& standIn : kStandIns)
    if (standIn.part == (content ? "content.xml" : "styles.xml") && standIn.child == qualifiedName)
      return {Office(standIn.container)};
  return {};
}

bool NeedsCanonicalRoot(const CanonicalRoot& root, std::string_view ns, std::string_view qualifiedName,
                        const std::vector<NamespaceBinding>& bindings) {
  const std::string_view name = root.element.qualifiedName;
  // A root that is neither equal nor close in both name and namespace is some other element and is
  // left alone.
  if ((qualifiedName != name && !IsNearMiss(qualifiedName, name)) || (ns != root.element.ns && !IsNearMiss(ns, root.element.ns)))
    return false;
  // Past the first test, any inequality is a near miss and therefore damage.
  if (qualifiedName != name || ns != root.element.ns) return true;
  for (const NamespaceBinding& binding : bindings) {
    // A known prefix whose URI is slightly off is damage; one bound to a quite different URI is
    // the document's own choice.
    const std::string_view uri = UriOf(binding.prefix);
    if (!uri.empty() && IsNearMiss(binding.uri, uri)) return true;
    // The reverse case: a known URI under a slightly wrong prefix, such as "drav" for "draw". It
    // counts only when the proper prefix is not bound as well, for then names using that prefix
    // still resolve.
    for (const auto& [prefix, known] : kOdfBindings)
      if (binding.uri == known && IsNearMiss(binding.prefix, prefix) && !Binds(bindings, prefix)) return true;
  }
  return false;
}

std::string CanonicalStartTag(const CanonicalRoot& root, const std::vector<NamespaceBinding>& documentBindings,
                              std::string_view version) {
  std::string tag = "<" + root.element.qualifiedName;
  std::vector<NamespaceBinding> declared;
  for (const NamespaceBinding& binding : documentBindings) {
    // A tag may not declare a prefix twice, so the first declaration wins.
    if (Binds(declared, binding.prefix)) continue;
    const std::string_view uri = UriOf(binding.prefix);
    // Only a slightly wrong URI of a known prefix is replaced; any other is kept as the document
    // had it.
    declared.push_back({binding.prefix, !uri.empty() && IsNearMiss(binding.uri, uri) ? std::string(uri) : binding.uri});
  }
  // Runs after the document's own bindings, so the canonical ones fill gaps and override nothing.
  for (const NamespaceBinding& binding : root.bindings)
    if (!Binds(declared, binding.prefix)) declared.push_back(binding);
  for (const NamespaceBinding& binding : declared) tag += NamespaceDeclaration(binding.prefix, binding.uri);
  std::string versionValue;
  // Drops the characters that would end the quoted value or begin markup, as the version may come
  // from a damaged tag; "1.2" passes unchanged. An empty version falls back to the root's.
  for (char c : version.empty() ? std::string_view(root.version) : version)
    if (c != '"' && c != '<' && c != '&') versionValue += c;
  return tag + " office:version=\"" + versionValue + "\">";
}
