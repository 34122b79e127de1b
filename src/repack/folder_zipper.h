#pragma once
// The folder zipper: packs one folder tree, in practice a per-file folder, into a new archive whose
// entries are the folder's files under their paths relative to the folder. It walks the file system and
// leaves the archive format to the archive writer.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "archive/archive_writer.h"

// How one ZipFolder call went. A failure is never silent: the save job must not call a file saved that
// lacks an entry or whose archive was never finished.
struct ZipOutcome {
  bool ok = true;
  std::wstring reason;  // the first failure, in the system's own words where a system call failed
};

class FolderZipper {
 public:
  // Creates `archivePath` anew and adds every file below `folder` (given
  // without a trailing separator), depth first in the order the file system lists them. A top-level
  // `mimetype` goes first, stored and without an extra field, as the OpenDocument package format needs
  // for the file type to be recognised; every other entry follows the writer's rules. An empty folder
  // gives a valid archive without entries; a folder that cannot be read gives no archive at all. The
  // archive replaces a file of that name only once it is complete: a failure leaves no archive behind
  // and an earlier one untouched.
  ZipOutcome ZipFolder(const std::wstring& folder, const std::wstring& archivePath);

  // Adds every file below `folder` to `writer`, naming each by its path without the first root-length-
  // plus-one characters; the top-level `mimetype` is ZipFolder's to add first, and the archive being
  // written is left out. Every file is tried; the first failure is kept in `outcome`.
  void AddFolderFiles(const std::wstring& folder, ArchiveWriter writer, ZipOutcome& outcome);

 private:
  void AddMimetypeFirst(const std::wstring& folder, ArchiveWriter writer, ZipOutcome& outcome);

  std::int32_t rootLength_ = 0;
  struct stat archiveFile_ {};  // the archive being written, never packed into itself
};
