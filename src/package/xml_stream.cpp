#include "package/xml_stream.h"

#include <expat.h>

#include <cstring>

#include "package/file_io.h"

namespace {

// Expat joins a namespace and a local name with this; no namespace name can hold a raw line feed.
constexpr char kNamespaceSeparator = '\n';
constexpr std::size_t kPieceSize = 64 * 1024;
// Far above any real tag, text run or comment of a drawing, far below what would strain memory.
constexpr XML_Index kLongestToken = 8 * 1024 * 1024;

struct SplitName {
  std::string_view ns;
  std::string_view local;
};

SplitName Split(const char* name) {
  const std::string_view whole(name);
  const auto cut = whole.find(kNamespaceSeparator);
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
  XML_Parser parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
  if (!parser) return false;
  ReadState state{parser, &visit};
  XML_SetUserData(parser, &state);
  XML_SetStartElementHandler(parser, OnStart);

  bool wellFormed = false;
  for (std::uint64_t offset = 0;;) {
    void* buffer = XML_GetBuffer(parser, kPieceSize);
    if (!buffer) break;
    const long long got = ReadAt(file.get(), buffer, kPieceSize, offset);
    if (got < 0) break;
    offset += static_cast<std::uint64_t>(got);
    const bool last = got == 0;
    if (XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_OK) break;
    if (last) {
      wellFormed = true;
      break;
    }
    // Between calls expat reports the position just past its last complete token; what lies beyond
    // is held in its buffer, waiting for the token to end.
    if (static_cast<XML_Index>(offset) - XML_GetCurrentByteIndex(parser) > kLongestToken) break;
  }
  XML_ParserFree(parser);
  return wellFormed || state.stoppedByVisitor;
}
