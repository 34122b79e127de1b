#pragma once
// One file of a batch (-r, -j): repaired in a working folder of its own, saved into its mirrored
// folder when -d is given, and turned into its report, with its log lines held for the caller to
// write in the order of the command line. Safe to run for several files at once on worker threads.

#include <functional>
#include <string>

#include "console_surface.h"
#include "drawing_walk.h"
#include "json_report.h"
#include "repack/save_job.h"

struct BatchFile {
  WalkedFile file;
  std::wstring destination;  // -d's folder; empty without -d
  std::wstring savedName;    // the name it is saved under in its folder there (see repack/save_names.h)
  bool passedOverInput = false;  // that name is not its own: the usual one would replace a file being read
  // Saves the repaired file from its per-file folder in place of the usual save into `destination`
  // (carving names its documents after their titles); logs as SaveRow does, the separator line aside.
  std::function<SavedRow(ConsoleSurface& surface, const std::wstring& perFileFolder)> save;
};

// The folder below -d's folder `destination` that the file's archive goes into.
std::wstring SaveFolderOf(const std::wstring& destination, const WalkedFile& file);

struct BatchFileResult {
  ConsoleSurface::HeldOutput output;
  FileReport report;
  bool whole = false;  // repaired and, with -d, saved with nothing left out
};

// `media` and `json` as the command line's -m and --json.
BatchFileResult RepairOneFile(const BatchFile& work, bool media, bool json);
