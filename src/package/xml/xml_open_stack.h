#pragma once
// What the streaming rescue remembers of a damaged part while it reads on: the elements still open (with
// the namespaces each declared, so a fresh parser can be put back into the same place), the names seen
// as children of each element name (the places where a later start tag can stand), and whether the
// document writes names without a prefix at all. Its size is bounded whatever the part holds.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "package/xml/xml_damage.h"

struct NamespaceBinding {
  std::string prefix;  // "" for the default namespace
  std::string uri;     // "" undeclares the default namespace
};

class XmlOpenStack {
 public:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  // False (and nothing changes) when the element would make the stack deeper or its names longer than
  // any real document has.
  bool Push(OpenXmlElement element, std::vector<NamespaceBinding> bindings, const std::vector<XmlName>& watched);
  void Pop();
  std::size_t depth() const { return open_.size(); }
  bool empty() const { return open_.empty(); }
  const std::vector<OpenXmlElement>& elements() const { return open_; }

  // Names taken as children of `parent` as if the document had shown them (for a stand-in root).
  void SeedChildren(std::string_view parent, const std::vector<std::string_view>& children);

  // Start tags that open the elements at depths [0, depth), with the namespace declarations each made:
  // fed to a fresh parser, they put it where the document stood.
  std::string PrimingMarkup(std::size_t depth) const;

  // The innermost open element named `qualifiedName`; kNotFound when none is.
  std::size_t InnermostNamed(std::string_view qualifiedName) const;
  // The innermost open element whose name has had a child named `qualifiedName`; kNotFound when none.
  std::size_t InnermostParentOf(std::string_view qualifiedName) const;

  // True when some open element declares `prefix` ("" for the default namespace).
  bool Declares(std::string_view prefix) const;
  // True once an element without a prefix was read before any damage.
  bool WritesUnprefixedNames() const { return writesUnprefixed_; }
  void NoteUnprefixedName() { writesUnprefixed_ = true; }

 private:
  std::vector<OpenXmlElement> open_;
  std::vector<std::vector<NamespaceBinding>> bindings_;  // what each open element declared
  std::size_t openBytes_ = 0;
  std::unordered_map<std::string, std::unordered_set<std::string>> children_;
  std::size_t childNameBytes_ = 0;
  bool writesUnprefixed_ = false;
};

// ` xmlns:prefix="uri"` (` xmlns="uri"` for the default namespace), the value escaped for an attribute.
std::string NamespaceDeclaration(std::string_view prefix, std::string_view uri);
