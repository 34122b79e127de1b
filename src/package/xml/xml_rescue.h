#pragma once
// The XML rescue, the entry point of package/xml/. Its contract with the rest of the program:
// - every salvaged XML part (content.xml, styles.xml, meta.xml, settings.xml, those of embedded
//   objects, the manifest) is checked for well-formedness in one streaming pass, in bounded memory
//   whatever size the part claims;
// - a well-formed part stays byte for byte;
// - a damaged part is either written anew, or removed; it is never left half written, and each damaged
//   part is reported once, with what was done;
// - a part written anew has passed a read-back check (xml_self_check.h): well-formed with every prefix
//   declared, only names the OpenDocument schema or the part's intact stretch has, each element where
//   the document or the schema puts it (a shape never in a paragraph), nothing deeper than
//   kDeepestWrittenNesting; what follows damage costs only the damage.
//
// How: a damaged part keeps what can be read before and after the damage (see xml_resync.h): faults a
// writing program makes are mended in place, damage is skipped up to the next place where the document
// goes on, and where none follows the part is cut after its last complete markup or text with every
// element still open closed in order. content.xml also gets the empty body of the document's kind when
// the damage took its body or every paragraph, sheet, slide or page. content.xml and styles.xml whose
// root start tag is unreadable stand on their canonical root. Any other part whose damage comes before
// its root element is complete holds nothing to keep and is removed; for content.xml the default
// content then takes its place, as it does for a content.xml that keeps no office:document-content of
// the ODF office namespace. Runs after extraction and before the default content is written.

#include <set>
#include <string>
#include <vector>

#include "package/document_type.h"

struct RescuedPart {
  enum class Outcome { Mended, Removed, NotWritten };
  std::string part;  // the part name, '/' separators
  Outcome outcome;
  std::string reason;  // what the parser found wrong
  std::size_t localMends = 0;  // faults mended in place
  std::size_t markupLeftOut = 0;  // tags or attributes left out without skipping damage (their text stays)
  std::size_t resyncs = 0;     // places after damage where the part went on
  bool cut = false;            // its end was lost
};

// Rescues the XML parts of `folder`, a package of `kind` (which body a mended content.xml gets); returns
// the parts that were damaged, in walk order. The parts named in `locked` (encrypted: their bytes are
// no XML to read) are left exactly as they are.
std::vector<RescuedPart> RescueXmlParts(const std::wstring& folder, DocumentKind kind = DocumentKind::Drawing,
                                        const std::set<std::string>& locked = {});

// True for a part name that ends in ".xml" (any case).
bool IsXmlPartName(std::string_view part);
