#pragma once
// The files odrevo-cli works through, one at a time in a fixed order, so that a tree of any size is
// never listed whole: each argument in turn and, with -r, every repairable file below each folder
// argument, depth first with a folder's names in byte order. Symbolic links below a folder are passed
// over (a link could lead out of the tree or round in a circle); a folder argument that is itself a link
// is searched, as the user named it. The folder the results are saved in is passed over too when it lies
// inside a searched tree: its files are this program's output, and were the walk to meet them it would
// repair them again, sooner or later in the same run and surely in the next.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "repack/save_names.h"

struct WalkedFile {
  std::wstring path;     // absolute
  std::wstring shown;    // the argument as given, or a folder argument as given + '/' + the path below it
  std::wstring mirror;   // the folder below -d's folder its result goes to, '/' separated; "" for that
                         // folder itself (file arguments)
  std::wstring problem;  // a folder of the tree that could not be searched (its files are not reached):
                         // why; `path` and `shown` name the folder
};

class DrawingWalk {
 public:
  // `saveFolder`: the folder the results go to, or "" when they are not saved.
  DrawingWalk(std::vector<std::wstring> arguments, bool recursive, const std::wstring& saveFolder = {});

  // The next file; false once every argument is done.
  bool Next(WalkedFile& file);

 private:
  // One folder being searched: its not yet visited names.
  struct Level {
    std::wstring path, shown, mirror;
    std::vector<std::string> names;  // file-system bytes, sorted
    std::size_t next = 0;
  };
  bool Enter(const std::wstring& path, const std::wstring& shown, const std::wstring& mirror, WalkedFile& failure);
  bool NextBelow(WalkedFile& file);

  std::vector<std::wstring> arguments_;
  std::size_t nextArgument_ = 0;
  bool recursive_;
  std::vector<Level> levels_;
  bool hasSaveFolder_ = false;
  dev_t saveFolderDevice_ = 0;
  ino_t saveFolderInode_ = 0;
  SaveNames topFolders_;  // each folder argument's mirror under -d's folder: its name, numbered when taken
};
