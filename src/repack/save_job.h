#pragma once
// The save job: packs every repaired row's per-file folder into "ODREP_" + the file's name in the
// destination folder, optionally copying its pictures into "<name>_MediaContent" beside it, and reports
// each step through the job surface. Runs on the worker thread.

#include <optional>
#include <string>
#include <vector>

#include "repack/folder_zipper.h"
#include "salvage/job_surface.h"

// How one row of the file list came out of a save.
enum class SaveOutcome {
  Saved,        // its archive was written whole
  SavedIncomplete,  // its archive was written, but lacks entries that could not be added (each logged)
  NotRepaired,  // its mark was not 1
  NothingRecovered,  // its per-file folder holds nothing: no archive was written for it
  Stopped,      // the user stopped the job before this row
  Failed,       // its archive could not be written whole (the reason is logged)
};

// The non-window half of the Save command, on the interface thread: while a job runs it shows "Please
// stop the running process before saving the file(s)." and returns false; otherwise the caller starts
// the worker with SaveJob.
bool PrepareSave(JobParams& params);

// What the save made of one row.
struct SavedRow {
  SaveOutcome outcome = SaveOutcome::Stopped;
  std::wstring archive;                // the archive written; empty when none was
  std::vector<LeftOutEntry> leftOut;   // what that archive lacks, and why
};

// The job itself; each row's result in list order, or nothing when the destination was refused (after
// "Please select a valid folder path.", with nothing else changed). Drawings of one name get distinct
// names (see save_names.h).
std::optional<std::vector<SavedRow>> RunSaveWithReports(JobParams& params);
// The same, each row's outcome only.
std::optional<std::vector<SaveOutcome>> RunSave(JobParams& params);

// Saves one repaired drawing, the file `path` salvaged into `sourceFolder`: packs it as "ODREP_" +
// `savedName` into `destination` and, when the surface's media box is ticked, copies its pictures to
// `savedName` + "_MediaContent" there; logs each step after the path (but not the separator line).
// `passedOverInput`: the name was changed because the usual one would have replaced a file being read.
SavedRow SaveRow(WorkbenchSurface& workbench, const std::wstring& path, const std::wstring& sourceFolder,
                 const std::wstring& destination, const std::wstring& savedName, bool passedOverInput = false);

// The worker thread's body: RunSave on `*params`; 1 when it ran, 0 when the destination was refused.
int SaveJob(JobParams* params);
