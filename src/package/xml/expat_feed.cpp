#include "package/xml/expat_feed.h"

#include <cstdint>

#include "package/file_io.h"

namespace {

constexpr int kPieceSize = 64 * 1024;
// Far above any real tag, text run or comment of a drawing, far below what would strain memory.
constexpr XML_Index kLongestToken = 8 * 1024 * 1024;

}  // namespace

XmlFeedResult FeedXmlFile(XML_Parser parser, int fd) {
  for (std::uint64_t offset = 0;;) {
    void* buffer = XML_GetBuffer(parser, kPieceSize);
    if (!buffer) return XmlFeedResult::ReadFailed;
    const long long got = ReadAt(fd, buffer, kPieceSize, offset);
    if (got < 0) return XmlFeedResult::ReadFailed;
    offset += static_cast<std::uint64_t>(got);
    const bool last = got == 0;
    if (XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_OK) return XmlFeedResult::NotWellFormed;
    if (last) return XmlFeedResult::WellFormed;
    // Between calls expat reports the position just past its last complete token; what lies beyond
    // waits in its buffer for the token to end.
    if (static_cast<XML_Index>(offset) - XML_GetCurrentByteIndex(parser) > kLongestToken)
      return XmlFeedResult::TokenTooLong;
  }
}
