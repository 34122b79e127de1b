#pragma once
// The repair's second step for one file: the package layer makes the freshly extracted folder a package
// LibreOffice opens (XML rescue, default content, mimetype, manifest, picture stand-ins), and each XML
// part the rescue had to mend or remove is logged in black after the file's path.

#include <map>
#include <string>
#include <vector>

#include "salvage/job_surface.h"

struct PackageStepResult {
  std::vector<std::string> mendedParts;   // XML parts mended or removed, '/' separators
  std::map<std::string, std::size_t> resyncs;  // per mended part: the places after damage where it went on
  std::vector<std::string> placeholders;  // parts that received the "picture lost" picture
};

PackageStepResult MakePackage(const std::wstring& folder, const std::wstring& path, WorkbenchSurface& workbench);
