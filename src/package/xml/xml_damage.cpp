/*
 * Runs the part through expat and keeps, event by event, a stack of the open elements and the
 * offset up to which the input is complete. FindXmlDamage owns the ScanState that the callbacks
 * reach through the parser's user data, and Feed turns the outcome of the feeding into a state.
 * When parsing stops, the stack and the cut as they then stand are the answer, with no second
 * pass.
 */
#include "package/xml/xml_damage.h"

#include "package/xml/expat_feed.h"
#include "package/file_io.h"

namespace {

// Drawings nest a few dozen levels with short names; these bounds only stop hostile input.
constexpr std::size_t kDeepestNesting = 10000;
constexpr std::size_t kLongestOpenNames = 1024 * 1024;

// Shared by the callbacks of one scan; `openNameBytes` is the sum of the qualified name lengths in
// `result.open`.
struct ScanState {
  XML_Parser parser;
  const std::vector<XmlName>* watched;
  XmlDamage result;
  std::size_t openNameBytes = 0;
  bool rootSeen = false;
  bool tooLarge = false;
};

ScanState& StateOf(void* data) { return *static_cast<ScanState*>(data); }

// Every complete event moves the cut to its end. An event from inside an internal entity has no bytes
// of its own; the reference is kept with the next event that has.
void MarkComplete(ScanState& state) {
  // After a three-byte start tag, the text "hi" has index 3 and count 2, so the cut moves to 5.
  // Markup without a handler here, such as the XML declaration, is kept with the next event.
  const int count = XML_GetCurrentByteCount(state.parser);
  if (count > 0) state.result.keptBytes = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(state.parser)) + count;
}

// Must run before the child is pushed, while the back of the stack is still its parent; the root
// has none. The limit of 32 is the width of the bit mask: a match with `watched[1]` sets the value
// 2.
void NoteChild(ScanState& state, const Triplet& name) {
  if (state.result.open.empty()) return;
  OpenXmlElement& parent = state.result.open.back();
  parent.hasChildElement = true;
  for (std::size_t i = 0; i < state.watched->size() && i < 32; ++i)
    if ((*state.watched)[i].ns == name.ns && (*state.watched)[i].local == name.local) parent.watchedChildren |= 1u << i;
}

void OnStart(void* data, const XML_Char* rawName, const XML_Char**) {
  ScanState& state = StateOf(data);
  const Triplet name = SplitTriplet(rawName);
  std::string qualified = name.prefix.empty() ? std::string(name.local)
                                              : std::string(name.prefix) + ":" + std::string(name.local);
  if (state.result.open.size() >= kDeepestNesting || state.openNameBytes + qualified.size() > kLongestOpenNames) {
    state.tooLarge = true;
    // expat calls a stopped parse aborted, so FindXmlDamage gives its own reason when `tooLarge`
    // is set.
    XML_StopParser(state.parser, XML_FALSE);
    return;
  }
  if (!state.rootSeen) {
    state.result.rootNs = name.ns;
    state.result.rootLocal = name.local;
  }
  NoteChild(state, name);
  // Counted before the push below moves the string away; OnEnd takes the same length off again.
  state.openNameBytes += qualified.size();
  state.result.open.push_back({std::move(qualified), std::string(name.ns), std::string(name.local)});
  state.rootSeen = true;
  MarkComplete(state);
}

void OnEnd(void* data, const XML_Char*) {
  ScanState& state = StateOf(data);
  if (!state.result.open.empty()) {
    state.openNameBytes -= state.result.open.back().qualifiedName.size();
    state.result.open.pop_back();
  }
  MarkComplete(state);
}

void OnText(void* data, const XML_Char*, int) { MarkComplete(StateOf(data)); }
void OnComment(void* data, const XML_Char*) { MarkComplete(StateOf(data)); }
void OnInstruction(void* data, const XML_Char*, const XML_Char*) { MarkComplete(StateOf(data)); }

void OnCdataStart(void* data) {
  StateOf(data).result.insideCdata = true;
  MarkComplete(StateOf(data));
}

void OnCdataEnd(void* data) {
  StateOf(data).result.insideCdata = false;
  MarkComplete(StateOf(data));
}

XML_Parser MakeParser(ScanState& state) {
  XML_Parser parser = XML_ParserCreateNS(nullptr, kExpatNamespaceSeparator);
  if (!parser) return nullptr;
  // Without triplets expat leaves out the prefix, and the qualified name an end tag has to repeat
  // could not be rebuilt.
  XML_SetReturnNSTriplet(parser, XML_TRUE);
  // expat keeps this address, so the state must stay in place until the parser is freed.
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  XML_SetCommentHandler(parser, OnComment);
  XML_SetProcessingInstructionHandler(parser, OnInstruction);
  XML_SetCdataSectionHandler(parser, OnCdataStart, OnCdataEnd);
  return parser;
}

XmlDamage::State Feed(ScanState& state, int fd) {
  switch (FeedXmlFile(state.parser, fd)) {
    case XmlFeedResult::WellFormed: return XmlDamage::State::WellFormed;
    case XmlFeedResult::NotWellFormed: return XmlDamage::State::Damaged;
    case XmlFeedResult::TokenTooLong:
      state.result.reason = "a token longer than any a drawing holds";
      return XmlDamage::State::Damaged;
    case XmlFeedResult::ReadFailed: break;
  }
  return XmlDamage::State::Unreadable;
}

}  // namespace

XmlDamage FindXmlDamage(const std::wstring& path, const std::vector<XmlName>& watched) {
  ScanState state{nullptr, &watched, {}};
  const UniqueFd file = OpenForReading(path);
  if (!file.valid()) return state.result;
  state.parser = MakeParser(state);
  if (!state.parser) return state.result;
  state.result.state = Feed(state, file.get());
  if (state.result.state == XmlDamage::State::Damaged) {
    if (state.tooLarge)
      state.result.reason = "nesting deeper than any drawing holds";
    else if (state.result.reason.empty())
      state.result.reason = XML_ErrorString(XML_GetErrorCode(state.parser));
    // Damage before the first start tag leaves no element to close, so it gets a state of its own.
    if (!state.rootSeen) state.result.state = XmlDamage::State::RootLost;
  }
  XML_ParserFree(state.parser);
  if (state.result.state == XmlDamage::State::WellFormed) state.result.open.clear();
  return state.result;
}
