#pragma once
// Part names a manifest can carry. A manifest lists every part by its name in an XML attribute, and
// XML 1.0 cannot hold most control characters (nor U+FFFE and U+FFFF) even as character references:
// one such name makes the whole manifest unreadable, and LibreOffice then refuses the whole drawing.
// Such a part is renamed before the manifest is made, each character XML cannot hold replaced by a
// visible one (a control character by its symbol from the Control Pictures block, ␁ for U+0001; the
// two non-characters, and each byte that is no part of UTF-8, by U+FFFD). Without it LibreOffice refuses
// the drawing: it opens no package holding a part its manifest does not list.

#include <string>
#include <string_view>
#include <vector>

// `part` (its archive bytes, '/' separators) with every character XML cannot hold replaced; `part` itself
// when it holds none.
std::string XmlSafePartName(std::string_view part);

struct RenamedPart {
  std::string from, to;  // part names
};

// Renames every part of `folder` whose name XML cannot hold to its XmlSafePartName, in `parts`' order,
// creating the folders the new name needs. A part whose new name is taken already keeps its name.
std::vector<RenamedPart> RenameUnlistableParts(const std::wstring& folder, const std::vector<std::string>& parts);

// Why `bytes` are not well-formed XML (expat's words), or empty when they are.
std::string XmlFaultOf(std::string_view bytes);
