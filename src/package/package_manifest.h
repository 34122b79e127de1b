#pragma once
// META-INF/manifest.xml made to list exactly the files of a package. LibreOffice refuses a package
// whose manifest is missing, unreadable, or disagrees with the files it holds.

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kManifestPart = "META-INF/manifest.xml";
inline constexpr std::string_view kMimetypePart = "mimetype";

// Rewrites the manifest of `folder` unless it already lists exactly `parts` (every file of the package
// but the mimetype and the manifest; a name that is not UTF-8 cannot be listed and does not count), a
// root entry of type `packageType`, and the folder of every embedded object (a folder holding a
// content.xml or styles.xml whose type its own mimetype or content tells); other entries for folders
// (full paths ending in '/'), the mimetype or the manifest itself count neither way. The rewrite lists
// the root entry with `packageType`, then every part; it keeps each entry, with all its attributes and
// children, that the old manifest gave for a part still there, keeps the entries that count neither
// way as they were, lists each object folder the old one lacked with the object's type, and gives new
// parts a media type from their name. A manifest that matches is not touched at all. Returns true when
// it rewrote the manifest.
bool MakeManifestMatch(const std::wstring& folder, const std::vector<std::string>& parts,
                       std::string_view packageType);

// The text MakeManifestMatch would write, without writing it; empty when the manifest already matches.
std::string ManifestListing(const std::wstring& folder, const std::vector<std::string>& parts,
                            std::string_view packageType);

// The media type a manifest gives a part with this name: by its extension, or for the files LibreOffice
// writes without one (object replacement pictures, the layout cache) by where they stand; "" when the
// name says nothing.
std::string_view MediaTypeOfPart(std::string_view part);
