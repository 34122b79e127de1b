/*
 * Builds a folder of whole and damaged drawings, and takes snapshots of a folder to compare before
 * and after a program has run. MakeSources finishes writing before it sets the times, since a
 * later write would change them again.
 */
#include "support/source_files.h"

#include <fcntl.h>

#include <filesystem>

namespace fs = std::filesystem;

bool SourceState::operator==(const SourceState& other) const {
  return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec && mode == other.mode;
}

SourceStates StateOf(const std::string& folder) {
  SourceStates states;
  for (const auto& item : fs::directory_iterator(folder)) {
    // lstat describes a link itself, not its target, so a source replaced by a link shows in the
    // mode.
    struct stat info {};
    ::lstat(item.path().c_str(), &info);
    states[item.path().filename()] = {ReadFileBytes(item.path()), info.st_mtim, info.st_mode};
  }
  return states;
}

std::vector<std::string> MakeSources(const std::string& folder) {
  fs::create_directories(folder);
  std::vector<std::string> sources;
  for (const char* name : {"shapes_text.odg", "mixed_pictures.odg", "emf_picture.odg", "chart_streamed.odg"}) {
    sources.push_back(folder + "/" + name);
    fs::copy_file(DataPath(name), sources.back());
  }
  const Bytes whole = ReadFileBytes(DataPath("mixed_pictures.odg"));
  sources.push_back(folder + "/cut.odg");
  WriteFileBytes(sources.back(), Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  sources.push_back(folder + "/no_directory.odg");
  WriteFileBytes(sources.back(), Bytes(whole.begin(), whole.end() - 2000));
  // Access time first, then modification time. The uneven nanoseconds expose a program that puts
  // back whole seconds only, because the comparison of states includes tv_nsec.
  const timespec past[2] = {{978307200, 0}, {978307200, 123456789}};  // 2001-01-01
  for (const auto& source : sources) ::utimensat(AT_FDCWD, source.c_str(), past, 0);
  ::chmod(sources.front().c_str(), 0444);
  return sources;
}
