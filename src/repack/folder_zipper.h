#pragma once
// The folder zipper: packs one folder tree, in practice a per-file folder, into a new archive whose
// entries are the folder's files under their paths relative to the folder. It walks the file system and
// leaves the archive format to the archive writer.

#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_writer.h"

// An entry of the folder that the finished archive lacks, and why (in the system's words where a system
// call failed).
struct LeftOutEntry {
  std::wstring name;  // as the archive would have named it, '/' separated
  std::wstring reason;
};

// How one ZipFolder call went. A failure is never silent: the save job must not call a file saved whose
// archive was never finished, nor hide an entry the archive lacks.
struct ZipOutcome {
  bool ok = true;       // the archive exists, finished; false: no archive was written (or replaced)
  std::wstring reason;  // why not, when not
  std::vector<LeftOutEntry> leftOut;  // files of the folder the finished archive lacks, in walk order
};

class FolderZipper {
 public:
  // Creates `archivePath` anew and adds every file below `folder` (given without a trailing
  // separator), depth first in the order the file system lists them. A top-level `mimetype` goes first,
  // stored and without an extra field, as the OpenDocument package format needs for the file type to be
  // recognised; the top-level META-INF/manifest.xml goes last, as LibreOffice writes it, so that it can
  // leave out what the archive lacks: when a file could not be added, the manifest packed lists only the
  // files that went in (a manifest naming a missing file makes LibreOffice refuse the whole drawing).
  // An encrypted part (its manifest entry carries encryption data) goes in stored, as it is. Every
  // other entry follows the writer's rules. An empty folder gives a valid archive without
  // entries; a folder that cannot be read gives no archive at all. The archive replaces a file of that
  // name only once it is complete: a failure leaves no archive behind and an earlier one untouched.
  ZipOutcome ZipFolder(const std::wstring& folder, const std::wstring& archivePath);

  // Adds every file below `folder` to `writer`, naming each by its path without the first root-length-
  // plus-one characters; the top-level `mimetype` and manifest are ZipFolder's to add, and the archive
  // being written is left out. Every file is tried; a file that cannot be added goes to
  // `outcome.leftOut`, the names of those added to `packedParts` (as bytes, the archive's names).
  void AddFolderFiles(const std::wstring& folder, ArchiveWriter writer, ZipOutcome& outcome,
                      std::vector<std::string>& packedParts);

 private:
  bool AddFile(ArchiveWriter writer, const std::wstring& name, const std::wstring& path, ZipOutcome& outcome,
               std::vector<std::string>& packedParts);
  void AddMimetypeFirst(const std::wstring& folder, ArchiveWriter writer, ZipOutcome& outcome,
                        std::vector<std::string>& packedParts);
  void AddManifestLast(const std::wstring& folder, ArchiveWriter writer, ZipOutcome& outcome,
                       const std::vector<std::string>& packedParts);

  std::int32_t rootLength_ = 0;
  std::set<std::string> lockedParts_;  // the folder's encrypted parts, by part name
  struct stat archiveFile_ {};  // the archive being written, never packed into itself
};
