#include "package/package_consistency.h"

#include <algorithm>

#include "package/package_files.h"
#include "package/package_manifest.h"
#include "package/package_pictures.h"

namespace {

// A salvaged mimetype is trusted only when it looks like a media type; anything else (damage, a stray
// file) must not become the manifest's root type.
constexpr std::size_t kMaxMediaTypeLength = 200;

std::string PackageMediaType(const std::wstring& folder) {
  std::string text;
  if (!ReadSmallFile(PartPath(folder, kMimetypePart), kMaxMediaTypeLength, text) || text.empty())
    return kGraphicsMediaType;
  const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
  return printable ? text : std::string(kGraphicsMediaType);
}

}  // namespace

PackageRepairs MakeConsistentPackage(const std::wstring& perFileFolder) {
  PackageRepairs repairs;
  std::vector<std::string> parts = ListPackageParts(perFileFolder);
  if (parts.empty()) return repairs;
  if (!PathExists(PartPath(perFileFolder, kMimetypePart)) &&
      WriteNewFile(PartPath(perFileFolder, kMimetypePart), kGraphicsMediaType)) {
    repairs.mimetypeWritten = true;
    parts.emplace_back(kMimetypePart);
  }
  repairs.placeholders = PlaceLostPictures(perFileFolder, parts);
  parts.insert(parts.end(), repairs.placeholders.begin(), repairs.placeholders.end());
  repairs.manifestRewritten = MakeManifestMatch(perFileFolder, parts, PackageMediaType(perFileFolder));
  return repairs;
}

std::string ManifestForPackedParts(const std::wstring& perFileFolder, const std::vector<std::string>& packedParts) {
  return ManifestListing(perFileFolder, packedParts, PackageMediaType(perFileFolder));
}
