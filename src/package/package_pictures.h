#pragma once
// Placeholders for pictures the drawing uses but the damage took. LibreOffice refuses a whole document
// when one picture it references is missing, yet loads it with any valid picture in that place.

#include <string>
#include <string_view>
#include <vector>

// The part names that the draw:image and draw:fill-image elements of every content.xml and styles.xml
// below `folder` (the document's and those of embedded objects) reference, resolved against the folder
// of the XML file that names them. References that leave the package (a scheme such as "http:", an
// absolute path, a ".." step) are left out.
std::vector<std::string> ReferencedPictures(const std::wstring& folder, const std::vector<std::string>& parts);

// Writes the "picture lost" picture (built-in resource 365) at every referenced part that does not
// exist; a file already there is never replaced. Returns the parts written.
std::vector<std::string> PlaceLostPictures(const std::wstring& folder, const std::vector<std::string>& parts);

// True when the file at `path` is such a placeholder (its bytes are the built-in picture's): it stands
// in for a lost picture inside the package, but it is none of the user's pictures.
bool IsLostPicturePlaceholder(const std::wstring& path);

// The part an xlink:href of a document at `documentFolder` (a part folder, "" or ending in '/') names;
// empty when the reference leaves the package or names nothing.
std::string ResolvePartReference(std::string_view documentFolder, std::string_view href);
