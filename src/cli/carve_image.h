#pragma once
// The disk images, partitions and devices --carve reads: opened read-only and nothing else, their
// length told, and the check that the folder the documents go to does not lie on the medium being
// carved (writing there could overwrite the very documents still to be found).

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "package/file_io.h"

struct CarveImage {
  UniqueFd fd;
  std::uint64_t length = 0;
  bool device = false;  // a block device (a disk or a partition), not a file holding an image
  dev_t deviceNumber = 0;
};

// Opens `path` read-only. A regular file or a block device is accepted; anything else (a folder, a
// character device, a pipe) is refused. False with the reason in `problem`.
bool OpenCarveImage(const std::wstring& path, CarveImage& image, std::wstring& problem);

// True when `folder` lies on `image`'s device: the same device, a partition of it, or the disk it is
// a partition of. False when that cannot be told (an image held in a file is never the folder's
// medium: the file system holding it is intact).
bool FolderLiesOnImage(const std::wstring& folder, const CarveImage& image);
