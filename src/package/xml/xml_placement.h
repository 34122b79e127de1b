#pragma once
// Which elements a rescued part may hold, and where. Before any damage the document is its own
// authority: whatever names and parent-child pairs its intact part used stay usable. After a resync
// an element stays only under a known name (one the OpenDocument schema has for its namespace, or one
// the intact part used), and only where it may stand: under a parent the intact part already had it
// under, or one the schema lets hold it and LibreOffice's import takes it in (a shape stands in pages,
// groups, master pages and notes, never in a paragraph, a span or a text box: the schema allows those,
// LibreOffice refuses such a drawing). Nothing is ever written deeper than LibreOffice nests
// comfortably.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "package/xml/xml_damage.h"

// LibreOffice 7's drawing import takes 256 nested groups in its stride and slows down from a thousand
// on (a conversion takes four times as long); real drawings nest a few dozen levels.
inline constexpr std::size_t kDeepestWrittenNesting = 128;
// Below this a container nested in one that takes the same content loses its tags (its content stays
// in the outer one), leaving room for the nesting of the shapes and text it holds.
inline constexpr std::size_t kDeepestNestedContainer = kDeepestWrittenNesting - 32;

// The names and parent-child pairs a part has shown, in bounded memory (a hostile part cannot grow it
// past a MiB of names; what does not fit is simply not remembered).
class DocumentVocabulary {
 public:
  // `child` stood in `parent`; `intact`: read before any damage.
  void Note(const XmlName& parent, const XmlName& child, bool intact);
  // The root (or any element) stood somewhere in the intact part.
  void NoteName(const XmlName& name);
  bool UsedIntact(const XmlName& name) const;
  // `child` has stood in `parent` (only in the intact part, with `intactOnly`).
  bool Holds(const XmlName& parent, const XmlName& child, bool intactOnly) const;

 private:
  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, bool> pairs_;  // "parent child" -> seen in the intact part
  std::size_t bytes_ = 0;
};

// A name the schema has for its namespace, or one the intact part used.
bool IsKnownElement(const XmlName& name, const DocumentVocabulary& document);

// What `child` holds may stand in `parent` in its place: the same element, or two that hold shapes.
bool TakesContentOf(const XmlName& parent, const XmlName& child);

// `child` may stand in `parent`: the document had it there (in its intact part, with `intactOnly`),
// or the schema allows it and LibreOffice takes it there.
bool MayStandIn(const XmlName& parent, const XmlName& child, const DocumentVocabulary& document, bool intactOnly);
