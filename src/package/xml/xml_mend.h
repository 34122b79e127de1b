#pragma once
// The end tags that close a damaged XML part's open elements where the rescue has to close them: at the
// end of what it kept, or where it goes on at an outer element.

#include <functional>
#include <string>
#include <vector>

#include "package/xml/xml_damage.h"

// Markup to write just before the end tag of `closing` (empty for none).
using XmlClosingAddition = std::function<std::string(const OpenXmlElement& closing)>;

// End tags for `open[from..]`, innermost first, each after its addition; dropped elements have none.
std::string ClosingMarkup(const std::vector<OpenXmlElement>& open, std::size_t from,
                          const XmlClosingAddition& addition = {});
