/*
 * Walks a folder tree and copies the files that pass three filters (extension, placeholder,
 * encryption) into one folder. Each copy is written to a pending file made from the folder's
 * descriptor and committed once its bytes are in. A failure comes back as text, and the walk goes
 * on to the next file.
 */
#include "repack/media_copy.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "package/locked/locked_parts.h"
#include "package/package_files.h"
#include "package/package_pictures.h"

namespace {

constexpr std::array<std::wstring_view, 6> kMediaExtensions{L"jpg", L"bmp", L"png", L"gif", L"emf", L"jpeg"};

// Empty when the copy was made; otherwise the system's words for what failed.
std::wstring CopyFileReplacing(const std::wstring& from, int folderFd, const std::wstring& name) {
  const UniqueFd source = OpenForReading(from);
  if (!source.valid()) return SystemErrorText(errno);
  PendingFile target(folderFd, name);
  // The maximum length means up to the end of the source. The chain stops at the first step that
  // fails, so the errno read below comes from that step.
  if (target.valid() && CopyRange(source.get(), 0, std::numeric_limits<std::uint64_t>::max(), target.fd()) >= 0 &&
      target.Commit())
    return {};
  return SystemErrorText(errno);
}

}  // namespace

bool IsMediaFile(std::wstring_view fileName) {
  const auto dot = fileName.rfind(L'.');
  if (dot == std::wstring_view::npos) return false;
  // Photo.old.JPG gives JPG here and jpg after the loop; a name ending in a dot gives an empty
  // extension, which matches nothing.
  std::wstring extension(fileName.substr(dot + 1));
  for (wchar_t& c : extension)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');  // the same in every locale
  return std::find(kMediaExtensions.begin(), kMediaExtensions.end(), extension) != kMediaExtensions.end();
}

bool CopyMediaFiles(const std::wstring& sourceFolder, int mediaFolderFd, std::wstring& failure) {
  bool allCopied = true;
  // An encrypted picture is no picture anyone can look at outside its package.
  const std::map<std::string, PartEncryption> locked = ReadLockedParts(sourceFolder);
  // The map is keyed by part name, so the path is converted first; the empty test spares that when
  // nothing is encrypted.
  const auto isLocked = [&](const std::wstring& path) {
    return !locked.empty() && locked.contains(PartNameOfPath(sourceFolder, path));
  };
  WalkFolderFiles(sourceFolder, {[&](const std::wstring& path) {
                                   const std::wstring name = FileNameOf(path);
                                   if (!IsMediaFile(name) || IsLostPicturePlaceholder(path) || isLocked(path)) return;
                                   const std::wstring reason = CopyFileReplacing(path, mediaFolderFd, name);
                                   if (reason.empty()) return;
                                   // Still true only at the first failure, so later ones do not
                                   // overwrite its reason.
                                   if (allCopied) failure = name + L": " + reason;
                                   allCopied = false;
                                 },
                                 {}});
  return allCopied;
}
