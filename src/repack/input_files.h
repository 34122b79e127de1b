#pragma once
// The files a run reads, known by identity (device and inode) rather than by how their paths are
// written, so that a save can tell when the archive it is about to write would replace one of them:
// a drawing listed beside its own earlier ODREP_ copy must not lose that copy to the save of its
// neighbour, nor be read only after being overwritten.

#include <set>
#include <string>
#include <utility>

#include <sys/types.h>

class InputFiles {
 public:
  // Adds the file at `path`; one that does not exist (or is no regular file) is passed over.
  void Add(const std::wstring& path);
  // True when `path` exists and is one of the added files, whatever path it was added by.
  bool Holds(const std::wstring& path) const;

 private:
  std::set<std::pair<dev_t, ino_t>> files_;
};
