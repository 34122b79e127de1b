#pragma once
// The streaming rescue of one salvaged XML part. A well-formed part is read once and left byte for byte.
// At a fault the rescue first tries a local mend of the token at fault (see xml_local_mend.h); failing
// that it resynchronises: it skips forward to the next place where the document can go on, a start tag
// whose name has stood as a child of an open element (or bears the name of the tag the damage
// interrupted) or an end tag of an open element, accepted only when the stretch after it parses too.
// What came before the fault, cut back to its last complete markup, is glued to the continuation; the
// elements the jump leaves are closed. After a resync a name must use a declared prefix, and a document
// that writes no unprefixed names gets none, and an element keeps its tags only under a known name and
// where it may stand (see xml_placement.h): an unknown element's tags go and its text stays, a known
// one that cannot stand in the innermost element closes the elements up to one that may hold it. A
// start tag under a prefix nothing declares loses its tags, whether damage came before or not. Nothing
// is written deeper than kDeepestWrittenNesting: the excess levels' tags go, their content stays. Where
// no place to go on is found, the part is cut there and every open element closed. content.xml and
// styles.xml whose root start tag is unreadable stand on their canonical root instead of being lost.
//
// Before the mended part takes the damaged one's place it is read back (see xml_self_check.h); should
// it fail, the part is cut at its first damage instead, and should that fail too, it keeps nothing.
//
// One pass in bounded pieces: the state is the open stack, the child names seen per parent, the
// declarations in force and one tag plus the check stretch; a part of 1 GiB costs what one of 1 MiB
// does. Everything written has passed expat with namespaces in its place, so the result is well-formed.

#include <cstddef>
#include <string>
#include <vector>

#include "package/xml/xml_canonical_root.h"
#include "package/xml/xml_mend.h"

struct XmlResyncOptions {
  std::vector<XmlName> watched;            // children whose presence `addition` depends on
  XmlClosingAddition addition;             // markup before an end tag the rescue writes
  const CanonicalRoot* root = nullptr;     // the root to stand on; null for parts that have none
};

struct XmlResyncResult {
  enum class State {
    WellFormed,  // nothing changed
    Mended,      // the part was written anew
    RootLost,    // nothing to keep: the damage came before the root was complete, with no way on
    Unreadable,  // the part could not be read
    NotWritten,  // the mended part could not be written; the part is as it was
    FailedCheck,  // (inside the rescue only) the written part failed the check before it takes the place
  };
  State state = State::Unreadable;
  std::size_t localMends = 0;  // faults mended in place
  std::size_t markupLeftOut = 0;  // tags or attributes left out without skipping damage (their text stays)
  std::size_t resyncs = 0;     // places where the rescue went on after skipping damage
  bool cut = false;            // the end of the part was lost: no place to go on followed the damage
  std::string reason;          // expat's words for the first fault
  std::string rootNs, rootLocal;  // the root element of the result (when it has one)
};

XmlResyncResult ResyncXmlPart(const std::wstring& path, const XmlResyncOptions& options);
