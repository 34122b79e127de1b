/*
 * Moves a finished archive into a folder under the first free name. PlaceWithoutReplacing walks
 * through the candidate names, PlaceAs tries an atomic rename for each, and CopyInto takes over
 * where that rename cannot be used. The kernel refuses a taken name in both ways, so no separate
 * existence check can be overtaken by another process.
 */
#include "carved_placement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "repack/save_names.h"

namespace {

// Names tried before giving up: a folder holding that many documents of one title is not normal.
constexpr int kMostNumbers = 10000;

// Taken sends the caller on to the next number; Failed ends the search, because another name would
// not help.
enum class Try { Placed, Taken, Failed };

// A copy into a file made with exclusive creation, for a folder on another file system.
Try CopyInto(int sourceFd, int folderFd, const std::string& name, int& error) {
  UniqueFd target(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!target.valid()) {
    error = errno;
    return error == EEXIST ? Try::Taken : Try::Failed;
  }
  // Cleared so that an older errno is not reported for this copy. Closing counts as part of the
  // copy, since it can still report a write error, and EIO stands in when no cause was set.
  errno = 0;
  const bool copied = CopyRange(sourceFd, 0, UINT64_MAX, target.get()) >= 0;
  error = errno;
  if (copied && target.Close()) return Try::Placed;
  if (error == 0) error = errno != 0 ? errno : EIO;
  ::unlinkat(folderFd, name.c_str(), 0);
  return Try::Failed;
}

Try PlaceAs(const std::string& source, int folderFd, const std::string& name, int& error) {
  if (::renameat2(AT_FDCWD, source.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0) return Try::Placed;
  error = errno;
  if (error == EEXIST) return Try::Taken;
  // Another file system, or one without RENAME_NOREPLACE, or a kernel without renameat2, leads to
  // the copy; other errors are final.
  if (error != EXDEV && error != EINVAL && error != ENOSYS) return Try::Failed;
  const UniqueFd sourceFd = OpenForReading(FromUtf8(source));
  if (!sourceFd.valid()) {
    error = errno;
    return Try::Failed;
  }
  const Try copied = CopyInto(sourceFd.get(), folderFd, name, error);
  // The source goes after the copy is complete, so a failed attempt leaves the archive where it
  // was.
  if (copied == Try::Placed) ::unlink(source.c_str());
  return copied;
}

}  // namespace

bool PlaceWithoutReplacing(const std::wstring& archive, const std::wstring& folder, const std::wstring& name,
                           std::wstring& placed, std::wstring& problem) {
  const UniqueFd folderFd(::open(ToFsPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid()) {
    problem = L"cannot open the folder " + folder + L": " + SystemErrorText(errno);
    return false;
  }
  const std::string source = ToFsPath(archive);
  for (int number = 1; number <= kMostNumbers; ++number) {
    const std::wstring candidate = number == 1 ? name : NumberedName(name, number);
    int error = 0;
    switch (PlaceAs(source, folderFd.get(), ToFsPath(candidate), error)) {
      case Try::Placed:
        placed = JoinPath(folder, candidate);
        return true;
      case Try::Taken:
        // Continues the for loop, not the switch, with the next number.
        continue;
      case Try::Failed:
        problem = L"cannot create " + JoinPath(folder, candidate) + L": " + SystemErrorText(error);
        return false;
    }
  }
  problem = L"cannot create " + JoinPath(folder, name) + L": every numbered name up to (" +
            std::to_wstring(kMostNumbers) + L") is taken";
  return false;
}
