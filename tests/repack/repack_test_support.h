#pragma once
// Helpers shared by the repackaging tests: folder trees written from a table, and what a tree or an
// archive holds.

#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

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

namespace repack_test_detail {
inline std::uint32_t Le(const Bytes& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}
inline bool Inflate(const Bytes& archive, std::size_t at, std::size_t packed, std::size_t size, std::string& out) {
  out.assign(size, '\0');
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(archive.data() + at);
  z.avail_in = static_cast<uInt>(packed);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(size);
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return rc == Z_STREAM_END && z.total_out == size;
}
}  // namespace repack_test_detail

// A strict reader of the archives the writer makes (no comment, no ZIP64).
inline ZipListing ReadZip(const std::string& path) {
  using repack_test_detail::Le;
  ZipListing listing;
  const Bytes b = ReadFileBytes(path);
  if (b.size() < 22) return listing;
  const std::size_t end = b.size() - 22;
  if (Le(b, end, 4) != 0x06054b50) return listing;
  const std::size_t count = Le(b, end + 10, 2);
  std::size_t at = Le(b, end + 16, 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (at + 46 > b.size() || Le(b, at, 4) != 0x02014b50) return listing;
    ZipItem item;
    item.flags = static_cast<int>(Le(b, at + 8, 2));
    item.method = static_cast<int>(Le(b, at + 10, 2));
    item.crc = Le(b, at + 16, 4);
    const std::size_t packed = Le(b, at + 20, 4), size = Le(b, at + 24, 4);
    const std::size_t nameLength = Le(b, at + 28, 2);
    item.centralExtraLength = Le(b, at + 30, 2);
    const std::size_t local = Le(b, at + 42, 4);
    item.name.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 46),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
    at += 46 + nameLength + item.centralExtraLength + Le(b, at + 32, 2);
    if (local + 30 > b.size() || Le(b, local, 4) != 0x04034b50) return listing;
    item.localExtraLength = Le(b, local + 28, 2);
    const std::size_t data = local + 30 + Le(b, local + 26, 2) + item.localExtraLength;
    if (data + packed > b.size()) return listing;
    if (item.method == 0)
      item.data.assign(b.begin() + static_cast<std::ptrdiff_t>(data), b.begin() + static_cast<std::ptrdiff_t>(data + packed));
    else if (!repack_test_detail::Inflate(b, data, packed, size, item.data))
      return listing;
    if (crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())) != item.crc)
      return listing;
    listing.items.push_back(std::move(item));
  }
  listing.valid = true;
  return listing;
}
