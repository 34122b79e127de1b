#pragma once
// Writes a damaged XML part back well-formed: the bytes before the damage exactly as they were, then an
// end tag for every element still open, innermost first. The part is read and written in bounded
// pieces, and it is replaced only once the mended copy is complete.

#include <functional>
#include <string>

#include "package/xml_damage.h"

// Markup to write just before the end tag of `closing` (empty for none).
using XmlClosingAddition = std::function<std::string(const OpenXmlElement& closing)>;

// Mends the part at `path` as `damage` (state Damaged) describes. False when it could not be written;
// the part is then as it was.
bool WriteMendedXml(const std::wstring& path, const XmlDamage& damage, const XmlClosingAddition& addition = {});
