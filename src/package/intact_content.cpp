#include "package/intact_content.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "package/package_files.h"
#include "package/package_xml.h"
#include "package/xml/expat_feed.h"

namespace {

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// Expat's own stack grows with every open level: a part nested deeper than any real drawing is not
// taken as whole (the XML rescue then keeps its content in bounded memory).
constexpr std::size_t kDeepestNesting = 10000;

struct Reading {
  XML_Parser parser;
  std::size_t depth = 0;
  bool body = false;
};

extern "C" void NoteStart(void* data, const XML_Char* name, const XML_Char**) {
  Reading& reading = *static_cast<Reading*>(data);
  if (++reading.depth > kDeepestNesting) XML_StopParser(reading.parser, XML_FALSE);
  const Triplet element = SplitTriplet(name);
  if (element.ns == kOfficeNs && element.local == "body") reading.body = true;
}

extern "C" void NoteEnd(void* data, const XML_Char*) { --static_cast<Reading*>(data)->depth; }

}  // namespace

bool IsWholeContentWithBody(const std::wstring& folder) {
  // Not followed through a link, and nothing but a regular file is read (a FIFO would block).
  const UniqueFd content(
      ::open(ToFsPath(PartPath(folder, "content.xml")).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (!content.valid() || ::fstat(content.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS(nullptr, kExpatNamespaceSeparator));
  if (!parser) return false;
  Reading reading{parser.get()};
  XML_SetUserData(parser.get(), &reading);
  XML_SetElementHandler(parser.get(), NoteStart, NoteEnd);
  return FeedXmlFile(parser.get(), content.get()) == XmlFeedResult::WellFormed && reading.body;
}
