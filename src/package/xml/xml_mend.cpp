/*
 * Walks from the last open element back to `from`; a `from` at or past the end of the stack gives
 * empty markup.
 */
#include "package/xml/xml_mend.h"

std::string ClosingMarkup(const std::vector<OpenXmlElement>& open, std::size_t from,
                          const XmlClosingAddition& addition) {
  std::string markup;
  for (std::size_t i = open.size(); i-- > from;) {
    if (open[i].dropped) continue;
    if (addition) markup += addition(open[i]);
    markup += "</" + open[i].qualifiedName + ">";
  }
  return markup;
}
