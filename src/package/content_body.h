#pragma once
// What a mended content.xml needs so that LibreOffice opens it in the right module: a body, holding the
// element of the document's kind, holding at least one unit of it (a paragraph, a sheet, a slide, a
// page). When the damage took any of them, the mend adds the empty document's own.

#include <string>
#include <vector>

#include "package/document_type.h"
#include "package/xml/xml_damage.h"

// The children whose presence the additions depend on, to pass to FindXmlDamage.
const std::vector<XmlName>& ContentBodyWatch();

// The markup to add before the end tag of `closing` in a mended content.xml: the whole body of a
// `kind` document before the root's end when no office:body began, the element of `kind` with its
// unit before the end of an empty office:body, a unit before the end of an office:text,
// office:spreadsheet, office:presentation or office:drawing without one (of that element's own kind,
// whatever `kind` says). The added elements declare the namespaces they use, so they are right
// whatever prefixes the document binds.
std::string MissingContentBody(const OpenXmlElement& closing, DocumentKind kind);

// The empty body of a `kind` document, from <office:body> to </office:body>, declaring its namespaces.
std::string EmptyContentBody(DocumentKind kind);
