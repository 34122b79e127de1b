#include "package/xml/xml_placement.h"

#include "package/xml/odf_vocabulary.h"

namespace {

constexpr std::size_t kLongestVocabulary = 1024 * 1024;
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

std::string Key(const XmlName& name) { return std::string(name.ns) + '\n' + std::string(name.local); }

}  // namespace

void DocumentVocabulary::NoteName(const XmlName& name) {
  std::string key = Key(name);
  if (bytes_ + key.size() > kLongestVocabulary) return;
  const std::size_t size = key.size();
  if (names_.insert(std::move(key)).second) bytes_ += size;
}

void DocumentVocabulary::Note(const XmlName& parent, const XmlName& child, bool intact) {
  if (intact) NoteName(child);
  std::string key = Key(parent) + '\n' + Key(child);
  const auto found = pairs_.find(key);
  if (found != pairs_.end()) {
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

bool MayStandIn(const XmlName& parent, const XmlName& child, const DocumentVocabulary& document, bool intactOnly) {
  if (document.Holds(parent, child, intactOnly)) return true;
  // LibreOffice refuses a drawing whose paragraph or span holds a shape, though the schema allows it.
  if (IsDrawingShape(child) && parent.ns == kTextNs) return false;
  return OdfAllowsChild(parent, child);
}
