#pragma once
// Finds where a salvaged XML part stops being well-formed, in one streaming pass through expat with
// bounded memory: a part of 4 GiB costs what one of 4 KiB does. What it reports is enough to mend the
// part without ever holding it: how many leading bytes hold complete markup and text, and the elements
// still open there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A namespace name and a local name, as an element is known whatever prefix the writer chose.
struct XmlName {
  std::string_view ns;
  std::string_view local;
};

struct OpenXmlElement {
  std::string qualifiedName;  // as written in the start tag, so the end tag matches it
  std::string ns;
  std::string local;
  bool hasChildElement = false;
  std::uint32_t watchedChildren = 0;  // bit i: a child named watched[i] began inside it
  bool dropped = false;  // its tags are left out of the rescued part (its content stays)
  std::uint32_t repeat = 1;  // dropped elements of one name nested directly in each other share an entry
  std::uint32_t unprimed = 0;  // (the rescue's own) levels of `repeat` the parser in use was not primed with
  std::uint64_t tagAt = 0;      // (the rescue's own) where its start tag lies in the input
  std::uint32_t tagLength = 0;  // 0: its start tag has no bytes of its own in the input
  XmlName name() const { return {ns, local}; }
};

struct XmlDamage {
  enum class State {
    WellFormed,  // nothing to mend
    Damaged,     // mend by keeping `keptBytes` and closing `open`
    RootLost,    // the damage comes before the root's start tag is complete
    Unreadable,  // the file could not be read; nothing is known
  };
  State state = State::Unreadable;
  std::uint64_t keptBytes = 0;  // the bytes up to the end of the last complete markup or text
  bool insideCdata = false;     // the kept bytes end inside a CDATA section
  std::vector<OpenXmlElement> open;  // outermost first
  std::string reason;  // expat's words for the first fault
  std::string rootNs, rootLocal;  // the root element's names, when its start tag was read
};

// Reads the XML file at `path`. `watched` names child elements whose presence the caller wants to know
// per open element (at most 32). A document nested deeper, or with longer open names, than any real
// drawing counts as damaged at that point, so memory stays bounded; so does a token that runs on for
// more than a few MiB.
XmlDamage FindXmlDamage(const std::wstring& path, const std::vector<XmlName>& watched = {});
