/*
 * Walks a folder tree recursively and stops at the first regular file that passes both the
 * extension test and the placeholder test. Paths stay file-system bytes during the walk and become
 * wide text for the placeholder test and the final result.
 */
#include "workbench/preview_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "archive/wide_text.h"
#include "package/package_pictures.h"

namespace {

bool HasPictureExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  static constexpr std::array<std::string_view, 6> kExtensions{"jpg", "bmp", "png", "gif", "emf", "jpeg"};
  for (std::string_view candidate : kExtensions) {
    // The sizes must agree first: strncasecmp looks at only candidate.size() characters, so "jpgx"
    // would otherwise pass as "jpg".
    if (candidate.size() == extension.size() && strncasecmp(candidate.data(), extension.data(), candidate.size()) == 0) {
      return true;
    }
  }
  return false;
}

// readdir keeps the file system's own order, which decides which picture is "first".
std::string FindBelow(const std::string& folder, int depth) {
  // Bounds the recursion, since each level keeps its directory open until it returns.
  if (depth > 256) return {};
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return {};
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + std::string(name);
    struct stat info {};
    // lstat describes a link itself, so a link is neither a directory nor a regular file here and
    // cannot lead the walk in circles.
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      std::string found = FindBelow(path, depth + 1);
      if (!found.empty()) return found;
    } else if (S_ISREG(info.st_mode) && HasPictureExtension(name) && !IsLostPicturePlaceholder(FromUtf8(path))) {
      // The engine's "picture lost" stand-in is none of the user's pictures: the preview looks further.
      return path;
    }
  }
  return {};
}

}  // namespace

std::wstring FindFirstPicture(const std::wstring& folder) {
  return FromUtf8(FindBelow(ToFsPath(folder), 0));
}
