/*
 * Opens what is to be carved and measures it, then tells whether an output folder shares its
 * medium. OpenCarveImage fills the descriptor, length and device number that FolderLiesOnImage
 * later compares, so the image has to be opened first. A disk and its partitions are matched by
 * their resolved paths under /sys.
 */
#include "carve_image.h"

#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <memory>

#include "archive/wide_text.h"

namespace {

// The device's place in the kernel's device tree: a partition's folder lies inside its disk's.
std::string SysfsPath(dev_t device) {
  const std::string link = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(link.c_str(), nullptr), &std::free);
  // The closing slash makes the prefix test in Within stop at whole names: ".../sda1/" is no
  // prefix of ".../sda10/". An unresolved link gives "", which Within never matches.
  return resolved ? std::string(resolved.get()) + "/" : std::string();
}

bool Within(const std::string& inner, const std::string& outer) {
  return !inner.empty() && !outer.empty() && inner.rfind(outer, 0) == 0;
}

}  // namespace

bool OpenCarveImage(const std::wstring& path, CarveImage& image, std::wstring& problem) {
  image.fd = OpenForReading(path);
  if (!image.fd.valid()) {
    problem = SystemErrorText(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(image.fd.get(), &info) != 0) {
    problem = SystemErrorText(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    image.length = static_cast<std::uint64_t>(info.st_size);
    return true;
  }
  // st_size does not give a block device's size, so the kernel is asked for it in bytes.
  if (S_ISBLK(info.st_mode)) {
    std::uint64_t bytes = 0;
    if (::ioctl(image.fd.get(), BLKGETSIZE64, &bytes) != 0) {
      problem = SystemErrorText(errno);
      return false;
    }
    image.length = bytes;
    image.device = true;
    image.deviceNumber = info.st_rdev;
    return true;
  }
  problem = L"not a disk image, a partition or a disk";
  return false;
}

bool FolderLiesOnImage(const std::wstring& folder, const CarveImage& image) {
  if (!image.device) return false;
  struct stat info {};
  if (::stat(ToFsPath(folder).c_str(), &info) != 0) return false;
  if (info.st_dev == image.deviceNumber) return true;
  const std::string folderDevice = SysfsPath(info.st_dev), imageDevice = SysfsPath(image.deviceNumber);
  // Both directions count, since the folder may be on a partition of the carved disk or on the
  // disk whose partition is carved.
  return Within(folderDevice, imageDevice) || Within(imageDevice, folderDevice);
}
