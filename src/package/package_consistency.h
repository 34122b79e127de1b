#pragma once
// Makes a per-file folder a package that LibreOffice loads again. A salvaged package usually lacks what
// its writer saves last (the manifest) and may lack pictures the document still uses; either makes
// LibreOffice refuse the whole file, so the repair fills the gaps before the folder is packed.

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kGraphicsMediaType[] = "application/vnd.oasis.opendocument.graphics";

struct PackageRepairs {
  bool mimetypeWritten = false;
  bool manifestRewritten = false;
  std::vector<std::string> placeholders;  // part names ('/' separators) that received the placeholder
};

// In this order: writes `mimetype` holding `mediaType` (the package's type; when empty, the type the
// folder's own parts tell, see document_type.h) when missing; writes the "picture lost" placeholder at every picture part that a draw:image or
// draw:fill-image of the document or of an embedded object references but the folder lacks; then makes
// META-INF/manifest.xml list exactly the folder's files and embedded objects with `mediaType` as its
// root type (see package_manifest.h). Nothing salvaged is ever overwritten but a manifest that disagrees
// with the files. A folder that does not exist or is empty is left alone.
PackageRepairs MakeConsistentPackage(const std::wstring& perFileFolder, std::string_view mediaType = {});

// The manifest to pack with `perFileFolder` when only `packedParts` of its files went into the archive:
// the folder's own manifest made to list exactly those, entries kept as they were (see
// package_manifest.h), with the package's own type. Empty when the folder's manifest lists exactly
// those already.
std::string ManifestForPackedParts(const std::wstring& perFileFolder, const std::vector<std::string>& packedParts);
