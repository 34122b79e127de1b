#pragma once
// The save job: packs every repaired row's per-file folder into "ODREP_" + the file's name in the
// destination folder, optionally copying its pictures into "<name>_MediaContent" beside it, and reports
// each step through the job surface. Runs on the worker thread.

#include <optional>
#include <vector>

#include "salvage/job_surface.h"

// How one row of the file list came out of a save.
enum class SaveOutcome {
  Saved,        // its archive was written whole
  NotRepaired,  // its mark was not 1
  Stopped,      // the user stopped the job before this row
  Failed,       // its archive could not be written whole (the reason is logged)
};

// The non-window half of the Save command, on the interface thread: while a job runs it shows "Please
// stop the running process before saving the file(s)." and returns false; otherwise the caller starts
// the worker with SaveJob.
bool PrepareSave(JobParams& params);

// The job itself; each row's outcome in list order, or nothing when the destination was refused (after
// "Please select a valid folder path.", with nothing else changed).
std::optional<std::vector<SaveOutcome>> RunSave(JobParams& params);

// The worker thread's body: RunSave on `*params`; 1 when it ran, 0 when the destination was refused.
int SaveJob(JobParams* params);
