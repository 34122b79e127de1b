#pragma once
// The repair's second step for one file: the package layer makes the freshly extracted folder a package
// LibreOffice opens (XML rescue, default content, mimetype, manifest, picture stand-ins), and each XML
// part the rescue had to mend or remove is logged in black after the file's path, and so is a content.xml
// that was lost (or too short to keep) when the empty document takes its place. The parts of a
// password-protected package are kept exactly as they were found (see package/locked/locked_parts.h):
// the rest of the package is made whole around them and the manifest keeps their encryption data, so
// LibreOffice asks for the password; one whose keys were lost with its manifest is left as it is.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "salvage/job_surface.h"

struct PackageStepResult {
  std::vector<std::string> mendedParts;   // XML parts mended or removed, '/' separators
  std::map<std::string, std::size_t> resyncs;  // per mended part: the places after damage where it went on
  std::vector<std::string> placeholders;  // parts that received the "picture lost" picture
  std::vector<std::string> lostParts;     // "content.xml" when the empty document took its place
  bool encrypted = false;                 // password-protected: its locked parts were kept as found
  bool keysLost = false;                  // password-protected, keys gone: no package was made
};

PackageStepResult MakePackage(const std::wstring& folder, const std::wstring& path, WorkbenchSurface& workbench);
