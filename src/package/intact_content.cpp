#include "package/intact_content.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>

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

extern "C" void NoteBody(void* data, const XML_Char* name, const XML_Char**) {
  const Triplet element = SplitTriplet(name);
  if (element.ns == kOfficeNs && element.local == "body") *static_cast<bool*>(data) = true;
}

}  // namespace

bool IsWholeContentWithBody(const std::wstring& folder) {
  // Not followed through a link, and nothing but a regular file is read (a FIFO would block).
  const UniqueFd content(
      ::open(ToFsPath(PartPath(folder, "content.xml")).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (!content.valid() || ::fstat(content.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS(nullptr, kExpatNamespaceSeparator));
  if (!parser) return false;
  bool body = false;
  XML_SetUserData(parser.get(), &body);
  XML_SetStartElementHandler(parser.get(), NoteBody);
  return FeedXmlFile(parser.get(), content.get()) == XmlFeedResult::WellFormed && body;
}
