#pragma once
// Reads an XML file as a stream of start tags, through expat, in bounded pieces: a salvaged document can
// be as large as its damaged header claimed (up to 4 GiB), and only a few of its elements matter, so
// nothing of it is ever held whole. Names arrive with their namespaces resolved, whatever prefixes the
// writing program chose.

#include <functional>
#include <string>
#include <string_view>

class XmlStartTag {
 public:
  XmlStartTag(std::string_view ns, std::string_view localName, const char** attributes)
      : ns_(ns), localName_(localName), attributes_(attributes) {}

  bool Is(std::string_view ns, std::string_view localName) const { return ns == ns_ && localName == localName_; }
  std::string_view Namespace() const { return ns_; }
  std::string_view LocalName() const { return localName_; }
  // The value of the attribute in namespace `ns` (unprefixed attributes have none) named `localName`;
  // null when the element has no such attribute.
  const char* Attribute(std::string_view ns, std::string_view localName) const;

 private:
  std::string_view ns_;
  std::string_view localName_;
  const char** attributes_;
};

// Calls `visit` for every start tag of the file at `path`, in document order, until `visit` returns
// false, the document ends, or it turns out not to be well-formed (the tags before the fault have been
// visited). A single token that runs on for more than a few MiB (a hostile attribute or comment) ends
// the read as a fault, so memory stays bounded. Returns true when the whole document was read and
// well-formed, or `visit` stopped the read.
bool ForEachStartTag(const std::wstring& path, const std::function<bool(const XmlStartTag&)>& visit);
