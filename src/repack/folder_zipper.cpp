#include "repack/folder_zipper.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "archive/archive_reader.h"
#include "archive/wide_text.h"
#include "archive/writer_plain_entry.h"
#include "package/file_io.h"
#include "package/locked/locked_parts.h"
#include "package/package_consistency.h"
#include "package/package_files.h"
#include "package/package_manifest.h"
#include "package/part_names.h"

namespace {

const std::wstring kMimetype = L"mimetype";
const std::wstring kManifest = FromLatin1(kManifestPart);
// The manifest is read back whole before it goes in; no real one comes near this.
constexpr std::size_t kLargestCheckedManifest = 16u << 20;

// The writer leaves errno set when a system call failed; its own words serve only where none did.
std::wstring FailureText(std::int32_t code, int error) {
  if (code > AW_OK && code < AW_ERR_ARGS && error != 0) return SystemErrorText(error);
  return FromLatin1(ArchiveWriterMessage(code));
}

void Fail(ZipOutcome& outcome, std::wstring reason) {
  if (!outcome.ok) return;
  outcome.ok = false;
  outcome.reason = std::move(reason);
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

bool IsFolder(const std::wstring& path, int& error) {
  struct stat st;
  if (stat(ToFsPath(path).c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  error = ENOTDIR;
  return S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::wstring& path) {
  struct stat st;
  return lstat(ToFsPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The archive itself when it is created inside the folder being packed (a destination chosen below
// the working folder): reading it while it grows would pack it into itself until the size limit.
bool IsSameFile(const std::wstring& path, const struct stat& other) {
  struct stat st;
  return stat(ToFsPath(path).c_str(), &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

}  // namespace

ZipOutcome FolderZipper::ZipFolder(const std::wstring& folder, const std::wstring& archivePath) {
  ZipOutcome outcome;
  const std::wstring root = WithoutTrailingSeparators(folder);
  int error = 0;
  if (!IsFolder(root, error)) {
    Fail(outcome, L"cannot read the folder " + root + L": " + SystemErrorText(error));
    return outcome;
  }
  // The archive is written under a unique name beside its target and renamed onto it only once it is
  // a finished archive, so a failed save never leaves a broken file nor destroys one saved earlier. An
  // archive that lacks an entry is still finished and kept (it holds everything else that was rescued);
  // the outcome names what it lacks.
  errno = 0;
  PendingFile archive(archivePath);
  if (!archive.valid()) {
    Fail(outcome, L"cannot create " + archivePath + L": " + SystemErrorText(errno));
    return outcome;
  }
  std::int32_t code = AW_OK;
  errno = 0;
  ArchiveWriter writer = ArchiveWriterCreate(ArchiveFdArg(archive.fd()), 0, AW_TO_HANDLE, &code);
  error = errno;
  if (!writer) {
    Fail(outcome, L"cannot create " + archivePath + L": " + FailureText(code, error));
    return outcome;
  }
  if (fstat(archive.fd(), &archiveFile_) != 0) archiveFile_ = {};
  rootLength_ = static_cast<std::int32_t>(root.size());
  lockedParts_.clear();
  for (const auto& [part, data] : ReadLockedParts(root)) lockedParts_.insert(part);
  std::vector<std::string> packedParts;
  AddMimetypeFirst(root, writer, outcome, packedParts);
  AddFolderFiles(root, writer, outcome, packedParts);
  AddManifestLast(root, writer, outcome, packedParts);
  errno = 0;
  code = ArchiveWriterClose(writer);
  error = errno;
  if (code != AW_OK) Fail(outcome, L"cannot finish " + archivePath + L": " + FailureText(code, error));
  if (code == AW_OK && !archive.Commit()) Fail(outcome, L"cannot create " + archivePath + L": " + SystemErrorText(errno));
  return outcome;
}

bool FolderZipper::AddFile(ArchiveWriter writer, const std::wstring& name, const std::wstring& path,
                           ZipOutcome& outcome, std::vector<std::string>& packedParts) {
  errno = 0;
  // The file's name below the folder is the part's own bytes; the writer stores one byte per character.
  std::string part = ToUtf8(name);
  const std::wstring stored = FromLatin1(part);
  // An encrypted part goes in stored, as LibreOffice writes it: its bytes were compressed before they
  // were encrypted, and compressing them again would only wrap them in a layer LibreOffice does not
  // expect.
  const bool plainStored = name == kMimetype || lockedParts_.contains(part);
  const std::int32_t code = plainStored ? ArchiveWriterAddPlainStored(writer, stored.c_str(), path.c_str(), 0, AW_FROM_FILE)
                                        : ArchiveWriterAdd(writer, stored.c_str(), path.c_str(), 0, AW_FROM_FILE);
  const int error = errno;
  if (code != AW_OK) {
    outcome.leftOut.push_back({name, FailureText(code, error)});
    return false;
  }
  packedParts.push_back(std::move(part));
  return true;
}

void FolderZipper::AddMimetypeFirst(const std::wstring& folder, ArchiveWriter writer, ZipOutcome& outcome,
                                    std::vector<std::string>& packedParts) {
  const std::wstring path = folder + L"/" + kMimetype;
  if (IsRegularFile(path)) AddFile(writer, kMimetype, path, outcome, packedParts);
}

void FolderZipper::AddFolderFiles(const std::wstring& folder, ArchiveWriter writer, ZipOutcome& outcome,
                                  std::vector<std::string>& packedParts) {
  const auto addFile = [&](const std::wstring& path) {
    const std::wstring name = path.substr(static_cast<std::size_t>(rootLength_) + 1);
    // Already first or still to come last, or the archive itself.
    if (name == kMimetype || name == kManifest || IsSameFile(path, archiveFile_)) return;
    AddFile(writer, name, path, outcome, packedParts);
  };
  // The files of a folder that cannot be listed are left out together, under the folder's name.
  const auto unlistable = [&](const std::wstring& subfolder, int error) {
    const std::size_t cut = static_cast<std::size_t>(rootLength_) + 1;
    const std::wstring name = subfolder.size() > cut ? subfolder.substr(cut) + L"/" : L"/";
    outcome.leftOut.push_back({name, SystemErrorText(error)});
  };
  WalkFolderFiles(folder, {addFile, unlistable});
}

void FolderZipper::AddManifestLast(const std::wstring& folder, ArchiveWriter writer, ZipOutcome& outcome,
                                   const std::vector<std::string>& packedParts) {
  const std::wstring path = folder + L"/" + kManifest;
  if (!IsRegularFile(path)) return;
  // Nothing left out: the manifest the repair made goes in as it is.
  const std::string listing = outcome.leftOut.empty() ? std::string() : ManifestForPackedParts(folder, packedParts);
  // A manifest that is not well-formed makes LibreOffice refuse the drawing outright; without one it
  // offers to repair it. Whatever made it so, the save does not call such a file saved whole.
  std::string written = listing;
  if (written.empty() && !ReadSmallFile(path, kLargestCheckedManifest, written)) written.clear();
  if (const std::string fault = written.empty() ? std::string() : XmlFaultOf(written); !fault.empty()) {
    outcome.leftOut.push_back({kManifest, L"it is not well-formed XML (" + FromUtf8(fault) + L")"});
    return;
  }
  if (listing.empty()) {
    std::vector<std::string> unused;
    AddFile(writer, kManifest, path, outcome, unused);
    return;
  }
  errno = 0;
  const std::int32_t code = ArchiveWriterAdd(writer, kManifest.c_str(), listing.data(),
                                             static_cast<std::uint32_t>(listing.size()), AW_FROM_MEMORY);
  if (code != AW_OK) outcome.leftOut.push_back({kManifest, FailureText(code, errno)});
}
