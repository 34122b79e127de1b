#pragma once
// What a mended content.xml needs so that LibreOffice opens it: a body, holding a drawing, holding at
// least one page. When the damage took any of them, the mend adds the empty drawing's own body.

#include <string>
#include <vector>

#include "package/xml_damage.h"

// The children whose presence the additions depend on, to pass to FindXmlDamage.
const std::vector<XmlName>& ContentBodyWatch();

// The markup to add before the end tag of `closing` in a mended content.xml: the whole body before the
// root's end when no office:body began, a drawing with a page before the end of an empty office:body,
// a page before the end of an office:drawing without one. The added elements declare the namespaces
// they use, so they are right whatever prefixes the document binds.
std::string MissingContentBody(const OpenXmlElement& closing);
