#pragma once
// Where a damaged XML part can go on: the judgement of one tag found after the damage, by its name alone
// (the stretch after it is parsed by the caller).

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "package/xml/xml_canonical_root.h"
#include "package/xml/xml_open_stack.h"

struct ResumePoint {
  std::size_t keep = 0;                   // open elements that stay open; the rest are closed first
  std::vector<OpenXmlElement> standIns;   // containers opened after them, before the tag
};

// The qualified name of the start or end tag at the start of `bytes` (which begins with '<'); empty
// when there is none (other markup, a broken name, no end to the name within `bytes`).
std::string_view TagNameAt(std::string_view bytes);

// The length of the tag at the start of `bytes` up to its '>' (quoted values may hold one); 0 when it
// does not end within `bytes`.
std::size_t TagLengthAt(std::string_view bytes);

// A name the rescue accepts after damage: a declared prefix and exactly one colon, or no prefix in a
// document that writes such names.
bool IsStrictName(std::string_view qualifiedName, const XmlOpenStack& stack);

// The tag at the start of `bytes` as a place to go on: an end tag of an open element, a start tag whose
// name has stood as a child of an open written element (the innermost such), a known name (see
// xml_placement.h) in the innermost written element that may hold it, or, below `root`, a name the
// canonical containers hold. Nothing when it is none of these.
std::optional<ResumePoint> JudgeResumePoint(std::string_view bytes, const XmlOpenStack& stack,
                                            const CanonicalRoot* root);
