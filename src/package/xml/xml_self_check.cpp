/*
 * Reads a part back through a namespace-aware expat parser and rejects it at the first element
 * that is nested too deep, unknown or misplaced. The start handler judges each element against the
 * stack of open ones.
 */
#include "package/xml/xml_self_check.h"

#include <string>
#include <utility>
#include <vector>

#include "package/xml/expat_feed.h"

namespace {

struct CheckState {
  XML_Parser parser;
  const DocumentVocabulary& intact;
  std::vector<std::pair<std::string, std::string>> open;  // namespace and local name, outermost first
  bool failed = false;
};

void Fail(CheckState& state) {
  state.failed = true;
  // XML_FALSE makes the stop final, so the parse cannot be resumed.
  XML_StopParser(state.parser, XML_FALSE);
}

void OnStart(void* data, const XML_Char* rawName, const XML_Char**) {
  CheckState& state = *static_cast<CheckState*>(data);
  const Triplet name = SplitTriplet(rawName);
  const XmlName element{name.ns, name.local};
  // The size counts ancestors only: with a limit of 3, the third level sees 2 and passes, the
  // fourth sees 3 and fails.
  if (state.open.size() >= kDeepestWrittenNesting || !IsKnownElement(element, state.intact)) return Fail(state);
  // The root has no parent, so its placement goes unchecked.
  if (!state.open.empty()) {
    const XmlName parent{state.open.back().first, state.open.back().second};
    if (!MayStandIn(parent, element, state.intact, true)) return Fail(state);
  }
  // Copied because expat's name strings need not outlive the callback.
  state.open.emplace_back(std::string(name.ns), std::string(name.local));
}

void OnEnd(void* data, const XML_Char*) { static_cast<CheckState*>(data)->open.pop_back(); }

}  // namespace

bool PassesRescueCheck(int fd, const DocumentVocabulary& intact) {
  const XML_Parser parser = XML_ParserCreateNS(nullptr, kExpatNamespaceSeparator);
  if (!parser) return false;
  CheckState state{parser, intact, {}};
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  const bool wellFormed = FeedXmlFile(parser, fd) == XmlFeedResult::WellFormed;
  XML_ParserFree(parser);
  return wellFormed && !state.failed;
}
