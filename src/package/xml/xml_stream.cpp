/*
 * Opens a file, runs expat over it and hands each start tag to the visitor. Expat reports a
 * namespaced name as one joined string, so Split cuts it once for the element in OnStart and again
 * for each attribute that Attribute compares. The tag holds views into expat's own strings, so a
 * visitor must copy whatever it keeps beyond its call.
 */
#include "package/xml/xml_stream.h"

#include <cstring>

#include "package/file_io.h"
#include "package/xml/expat_feed.h"

namespace {

struct SplitName {
  std::string_view ns;
  std::string_view local;
};

SplitName Split(const char* name) {
  const std::string_view whole(name);
  const auto cut = whole.find(kExpatNamespaceSeparator);
  // An unprefixed attribute arrives without a separator, so a lookup with an empty namespace finds
  // it.
  if (cut == std::string_view::npos) return {{}, whole};
  return {whole.substr(0, cut), whole.substr(cut + 1)};
}

struct ReadState {
  XML_Parser parser;
  const std::function<bool(const XmlStartTag&)>* visit;
  bool stoppedByVisitor = false;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& state = *static_cast<ReadState*>(data);
  const SplitName split = Split(name);
  if (!(*state.visit)(XmlStartTag(split.ns, split.local, attributes))) {
    // Stopping makes expat report an error, as malformed input does; this flag lets
    // ForEachStartTag still return true.
    state.stoppedByVisitor = true;
    XML_StopParser(state.parser, XML_FALSE);
  }
}

}  // namespace

const char* XmlStartTag::Attribute(std::string_view ns, std::string_view localName) const {
  for (const char** a = attributes_; a && a[0]; a += 2) {
    const SplitName split = Split(a[0]);
    if (split.ns == ns && split.local == localName) return a[1];
  }
  return nullptr;
}

bool ForEachStartTag(const std::wstring& path, const std::function<bool(const XmlStartTag&)>& visit) {
  const UniqueFd file = OpenForReading(path);
  if (!file.valid()) return false;
  XML_Parser parser = XML_ParserCreateNS(nullptr, kExpatNamespaceSeparator);
  if (!parser) return false;
  ReadState state{parser, &visit};
  XML_SetUserData(parser, &state);
  XML_SetStartElementHandler(parser, OnStart);

  const bool wellFormed = FeedXmlFile(parser, file.get()) == XmlFeedResult::WellFormed;
  XML_ParserFree(parser);
  return wellFormed || state.stoppedByVisitor;
}
