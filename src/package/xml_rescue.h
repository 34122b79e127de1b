#pragma once
// The XML rescue: every salvaged XML part (content.xml, styles.xml, meta.xml, settings.xml, those of
// embedded objects, the manifest) is checked for well-formedness in one streaming pass. A well-formed
// part stays byte for byte. A damaged one keeps everything before the damage: it is cut after the last
// complete markup or text and every element still open is closed in order. The drawing's content.xml
// also gets the empty body of the document's kind when the cut took its body or every paragraph, sheet,
// slide or page. A part whose damage
// comes before its root element is complete holds nothing to keep and is removed; for content.xml the
// default content then takes its place, as it does for a content.xml whose root is no
// office:document-content of the ODF office namespace. Runs after extraction and before the default content is
// written.

#include <string>
#include <vector>

#include "package/document_type.h"

struct RescuedPart {
  enum class Outcome { Mended, Removed, NotWritten };
  std::string part;  // the part name, '/' separators
  Outcome outcome;
  std::string reason;  // what the parser found wrong
};

// Rescues the XML parts of `folder`, a package of `kind` (which body a mended content.xml gets); returns
// the parts that were damaged, in walk order.
std::vector<RescuedPart> RescueXmlParts(const std::wstring& folder, DocumentKind kind = DocumentKind::Drawing);

// True for a part name that ends in ".xml" (any case).
bool IsXmlPartName(std::string_view part);
