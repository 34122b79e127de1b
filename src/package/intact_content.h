#pragma once
// What a salvaged content.xml that came through whole says. Such a part is the user's document even
// when it is short (a page or two of text is well under the empty drawing's 1881 bytes), and its body
// names the document's kind better than a mimetype or manifest that disagrees with it.

#include <string>

// True when `folder`'s content.xml is a regular file, well-formed from start to end, no deeper than any
// real document nests, and holds an office:body element. Streams the part; memory stays bounded whatever its size.
bool IsWholeContentWithBody(const std::wstring& folder);
