#pragma once
// The root a content.xml or styles.xml stands on when its own start tag was unreadable or names
// namespaces no OpenDocument part uses: the OpenDocument namespace declarations (the built-in table of
// what office suites declare, plus whatever else the package's other part declares), the root's
// children, and the containers (office:body with the element of the document's kind, office:styles,
// office:automatic-styles, office:master-styles) a lone later element needs around it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/document_type.h"
#include "package/xml/xml_open_stack.h"

struct CanonicalRoot {
  OpenXmlElement element;                 // office:document-content or office:document-styles
  std::vector<NamespaceBinding> bindings;  // declared on the root
  std::string version = "1.3";
  std::vector<std::string_view> children;  // the names that stand directly in the root
  DocumentKind kind = DocumentKind::Drawing;  // which element office:body holds
};

// The canonical root for `part` of the package in `folder`, a document of `kind`: content.xml and
// styles.xml only.
std::optional<CanonicalRoot> CanonicalRootFor(const std::wstring& folder, std::string_view part, DocumentKind kind);

// The containers, outermost first, that stand between the root and a start tag named `qualifiedName`
// whose own parent was lost; empty when the name is none the table knows.
std::vector<OpenXmlElement> StandInContainers(const CanonicalRoot& root, std::string_view qualifiedName);

// True when a root read from the document cannot stay: the canonical element under a name or in a
// namespace one or two bytes away from its own, an OpenDocument prefix bound to a namespace name one or
// two bytes away from its own, or an OpenDocument namespace bound to a prefix one or two bytes away
// from its own (what a flipped bit does). A root of another name altogether is another document, not a
// damaged one: it stays.
bool NeedsCanonicalRoot(const CanonicalRoot& root, std::string_view ns, std::string_view qualifiedName,
                        const std::vector<NamespaceBinding>& bindings);

// The root's start tag: the document's declarations with those of damaged names set right and the
// missing ones added, and its office:version (`version` when the document gave one).
std::string CanonicalStartTag(const CanonicalRoot& root, const std::vector<NamespaceBinding>& documentBindings,
                              std::string_view version);
