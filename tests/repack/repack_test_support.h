#pragma once
// Helpers shared by the repackaging tests: folder trees written from a table, and what a tree or an
// archive holds.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_parse.h"

// Relative path ('/' separators) -> content. A path ending in '/' makes an empty folder.
using Tree = std::map<std::string, std::string>;

inline void MakeTree(const std::string& root, const Tree& tree) {
  std::filesystem::create_directories(root);
  for (const auto& [path, content] : tree) {
    const std::string full = root + "/" + path;
    if (path.back() == '/') {
      std::filesystem::create_directories(full);
      continue;
    }
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    WriteFileText(full, content);
  }
}

// Every regular file below `root` with its content, keyed by its relative path.
inline Tree ReadTree(const std::string& root) {
  Tree tree;
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const Bytes bytes = ReadFileBytes(entry.path().string());
    tree[entry.path().lexically_relative(root).string()] = std::string(bytes.begin(), bytes.end());
  }
  return tree;
}

inline std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

inline bool IsFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The unpacked copy of a test drawing; false when unzip is missing.
inline bool UnzipTo(const std::string& archive, const std::string& folder) {
  if (!HaveProgram("unzip")) return false;
  std::filesystem::create_directories(folder);
  return RunProgram({"unzip", "-q", "-o", archive, "-d", folder}) == 0;
}

// One entry of an archive as its headers and data describe it.
struct ZipItem {
  std::string name;
  int method = -1;
  int flags = 0;
  std::size_t localExtraLength = 0;
  std::size_t centralExtraLength = 0;
  std::uint32_t crc = 0;
  std::string data;  // unpacked
};

struct ZipListing {
  bool valid = false;  // end record, central headers and local headers all found and consistent
  std::vector<ZipItem> items;  // in central-directory order
};

// A strict reading of an archive: every header consistent, and every entry's data unpacking to bytes
// whose CRC-32 is the one recorded.
inline ZipListing ReadZip(const std::string& path) {
  ZipListing listing;
  const test_zip::ParsedArchive archive = test_zip::ParseZip(ReadFileBytes(path));
  if (!archive.valid) return listing;
  for (const test_zip::ParsedEntry& e : archive.entries) {
    Bytes content;
    if (!test_zip::UnpackEntry(e, content) || test_zip::Crc32(content) != e.central.crc) return listing;
    listing.items.push_back({e.central.name, e.central.method, e.central.flags, e.local.extra.size(),
                             e.central.extra.size(), e.central.crc, std::string(content.begin(), content.end())});
  }
  listing.valid = true;
  return listing;
}
