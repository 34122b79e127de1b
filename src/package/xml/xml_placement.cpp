/*
 * Decides which element names a rescued part may keep and which parent may hold which child. It
 * draws on two sources: the names and pairs the document itself showed, kept as strings in
 * DocumentVocabulary, and the ODF schema lookups. MayStandIn asks the recorded pairs first, so a
 * pair the document had wins over both the shape rule and the schema. Names and pairs share one
 * byte budget, and an entry that would pass it is dropped without telling the caller, so a false
 * answer can also mean that the entry was not remembered.
 */
#include "package/xml/xml_placement.h"

#include "package/xml/odf_vocabulary.h"

namespace {

constexpr std::size_t kLongestVocabulary = 1024 * 1024;
constexpr std::string_view kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kPresentationNs = "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";

bool HoldsShapes(const XmlName& parent) {
  if (parent.ns == kDrawNs) return parent.local == "page" || parent.local == "g" || parent.local == "a";
  if (parent.ns == kStyleNs) return parent.local == "master-page" || parent.local == "handout-master";
  if (parent.ns == kPresentationNs) return parent.local == "notes";
  return parent.ns == kTableNs && parent.local == "shapes";
}

// The line break keeps the two halves apart: without it, namespace "a" with "bc" and namespace
// "ab" with "c" would give one key.
std::string Key(const XmlName& name) { return std::string(name.ns) + '\n' + std::string(name.local); }

}  // namespace

void DocumentVocabulary::NoteName(const XmlName& name) {
  std::string key = Key(name);
  if (bytes_ + key.size() > kLongestVocabulary) return;
  // Taken before the move below, after which the key's length can no longer be relied on.
  const std::size_t size = key.size();
  if (names_.insert(std::move(key)).second) bytes_ += size;
}

void DocumentVocabulary::Note(const XmlName& parent, const XmlName& child, bool intact) {
  if (intact) NoteName(child);
  std::string key = Key(parent) + '\n' + Key(child);
  const auto found = pairs_.find(key);
  if (found != pairs_.end()) {
    // The flag only ever rises: a pair first met after damage becomes intact once it is noted as
    // such, and a later damaged sighting does not take that back.
    found->second = found->second || intact;
    return;
  }
  if (bytes_ + key.size() > kLongestVocabulary) return;
  bytes_ += key.size();
  pairs_.emplace(std::move(key), intact);
}

bool DocumentVocabulary::UsedIntact(const XmlName& name) const { return names_.contains(Key(name)); }

bool DocumentVocabulary::Holds(const XmlName& parent, const XmlName& child, bool intactOnly) const {
  const auto found = pairs_.find(Key(parent) + '\n' + Key(child));
  return found != pairs_.end() && (found->second || !intactOnly);
}

bool IsKnownElement(const XmlName& name, const DocumentVocabulary& document) {
  return IsOdfElement(name) || document.UsedIntact(name);
}

bool TakesContentOf(const XmlName& parent, const XmlName& child) {
  return (parent.ns == child.ns && parent.local == child.local) || (HoldsShapes(parent) && HoldsShapes(child));
}

bool MayStandIn(const XmlName& parent, const XmlName& child, const DocumentVocabulary& document, bool intactOnly) {
  if (document.Holds(parent, child, intactOnly)) return true;
  // The schema lets a shape stand in paragraphs, spans, text boxes and table cells too; LibreOffice's
  // drawing import refuses a drawing whose paragraph holds one. Only what holds shapes in a drawing
  // takes one in.
  if (IsDrawingShape(child) && !HoldsShapes(parent)) return false;
  return OdfAllowsChild(parent, child);
}
