#pragma once
// What the streaming rescue remembers of a damaged part while it reads on: the elements still open (with
// the namespaces each declared, so a fresh parser can be put back into the same place, and whether
// their tags are written), the names and parent-child pairs the part has shown (the places where a
// later start tag can stand), and whether the document writes names without a prefix at all. Its size
// is bounded whatever the part holds.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "package/xml/xml_damage.h"
#include "package/xml/xml_placement.h"

struct NamespaceBinding {
  std::string prefix;  // "" for the default namespace
  std::string uri;     // "" undeclares the default namespace
};

class XmlOpenStack {
 public:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  // False (and nothing changes) when the element would make the stack deeper or its names longer than
  // any real document has. A written element is noted as a child of the innermost written one;
  // `intact`: it was read before any damage.
  bool Push(OpenXmlElement element, std::vector<NamespaceBinding> bindings, const std::vector<XmlName>& watched,
            bool intact = false);
  void Pop();
  // Entries: dropped levels of one name nested in each other share one (see OpenXmlElement::repeat).
  std::size_t depth() const { return open_.size(); }
  // Open elements whose tags are written.
  std::size_t writtenDepth() const { return written_; }
  // The innermost open element whose tags are written; kNotFound when none is.
  std::size_t InnermostWritten() const;
  const DocumentVocabulary& vocabulary() const { return vocabulary_; }
  bool empty() const { return open_.empty(); }
  const std::vector<OpenXmlElement>& elements() const { return open_; }
  // What the open element at `at` declared.
  const std::vector<NamespaceBinding>& BindingsOf(std::size_t at) const { return bindings_[at]; }

  // Names (prefixed as declared in force) taken as children of the innermost open element, as if the
  // document had shown them (for a stand-in root).
  void SeedChildren(const std::vector<std::string_view>& children);

  // Start tags that open every open element, with the namespace declarations each made: fed to a fresh
  // parser with namespaces, they put it where the document stood. Each namespace name is declared as a
  // short alias (RealNamespace maps it back), so that a parser put in place after every one of a
  // hundred thousand damaged places costs little more than the damage. A run of dropped levels of one
  // name opens only a few of its levels in the parser (kPrimedRepeats for the innermost run, one for
  // the others): expat's own stack stays small however deep the part nests, and the parser is put in
  // place anew before it runs out of them (see ParserLevelsOfInnermost).
  std::string PrimeParser();
  // The namespace name that `reported` (as the parser primed last reports it) stands for.
  std::string_view RealNamespace(std::string_view reported) const;
  // Start tags alone that open the elements at depths [0, depth): for a parser without namespaces that
  // only checks well-formedness.
  std::string CheckPriming(std::size_t depth) const;
  // The levels of the innermost entry that the parser in use holds: 0 means the next end tag of that
  // run would not match in it.
  std::uint32_t ParserLevelsOfInnermost() const;

  // The innermost open element named `qualifiedName`; kNotFound when none is.
  std::size_t InnermostNamed(std::string_view qualifiedName) const;
  // The innermost written open element whose name has had a child named `child`; kNotFound when none.
  std::size_t InnermostParentOf(const XmlName& child) const;
  // The innermost written open element in which `child` may stand (see xml_placement.h); kNotFound
  // when none.
  std::size_t InnermostHolderOf(const XmlName& child) const;

  // True when some open element declares `prefix` ("" for the default namespace).
  bool Declares(std::string_view prefix) const { return Resolve(prefix) != nullptr; }
  // The namespace name bound to `prefix` in force; null when it is unbound.
  const std::string* Resolve(std::string_view prefix) const;
  // True once an element without a prefix was read before any damage.
  bool WritesUnprefixedNames() const { return writesUnprefixed_; }
  void NoteUnprefixedName() { writesUnprefixed_ = true; }

 private:
  std::vector<OpenXmlElement> open_;
  std::vector<std::vector<NamespaceBinding>> bindings_;  // what each open element declared
  std::size_t openBytes_ = 0;
  std::size_t written_ = 0;
  std::vector<std::string> aliased_;  // the namespace name of alias i, for the parser primed last
  DocumentVocabulary vocabulary_;
  bool writesUnprefixed_ = false;
};

// Levels of the innermost dropped run a parser is primed with.
inline constexpr std::uint32_t kPrimedRepeats = 256;

// ` xmlns:prefix="uri"` (` xmlns="uri"` for the default namespace), the value escaped for an attribute.
std::string NamespaceDeclaration(std::string_view prefix, std::string_view uri);
