/*
 * Lists the folder once and keeps that list current by hand: each file a step writes is appended,
 * so the manifest, made last, covers the placeholders too.
 */
#include "package/package_consistency.h"

#include "package/document_type.h"
#include "package/package_files.h"
#include "package/package_manifest.h"
#include "package/package_pictures.h"

PackageRepairs MakeConsistentPackage(const std::wstring& perFileFolder, std::string_view givenType) {
  PackageRepairs repairs;
  std::vector<std::string> parts = ListPackageParts(perFileFolder);
  // The walk behind the list reports no errors here, so a folder that cannot be opened ends here
  // like an empty one.
  if (parts.empty()) return repairs;
  const std::string mediaType = givenType.empty() ? DetectPackageMediaType(perFileFolder, {}) : std::string(givenType);
  if (!PathExists(PartPath(perFileFolder, kMimetypePart)) &&
      WriteNewFile(PartPath(perFileFolder, kMimetypePart), mediaType)) {
    repairs.mimetypeWritten = true;
    parts.emplace_back(kMimetypePart);
  }
  repairs.placeholders = PlaceLostPictures(perFileFolder, parts);
  parts.insert(parts.end(), repairs.placeholders.begin(), repairs.placeholders.end());
  // False means either that the manifest already matched or that it could not be written.
  repairs.manifestRewritten = MakeManifestMatch(perFileFolder, parts, mediaType);
  return repairs;
}

std::string ManifestForPackedParts(const std::wstring& perFileFolder, const std::vector<std::string>& packedParts) {
  return ManifestListing(perFileFolder, packedParts, DetectPackageMediaType(perFileFolder, {}));
}
