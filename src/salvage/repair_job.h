#pragma once
// The repair job: salvages every file of the file list into its per-file folder, one after the other,
// reporting each step through the job surface. Runs on the worker thread.

#include <map>
#include <string>
#include <vector>

#include "salvage/job_surface.h"

// How one row of the file list came out of a repair.
enum class RepairOutcome {
  Repaired,      // opened, and at least one entry was found
  NothingFound,  // opened, but the scan found no entry
  NotOpened,     // the file could not be opened
  Stopped,       // the user stopped the job before this row
  Failed,        // the system failed while the row was handled (logged)
  KeysLost,      // password-protected, and the keys to its parts were lost with its manifest (logged)
};

// The non-window half of the Repair command, on the interface thread before the worker starts: clears
// the working folder, switches the window to its busy state and sets the processing flag. `params`
// already names the main frame and the workbench.
void PrepareRepair(JobParams& params);

// What the repair made of one row, for reports that scripts read.
struct RepairReport {
  RepairOutcome outcome = RepairOutcome::Stopped;
  int entriesFound = 0;    // rows of the scan table
  int entriesWritten = 0;  // files in the per-file folder after extraction
  std::vector<std::string> mendedParts;   // damaged XML parts the rescue mended or removed
  std::map<std::string, std::size_t> resyncs;  // per mended part: the places after damage where it went on
  std::vector<std::string> placeholders;  // lost pictures given the "picture lost" stand-in
  std::vector<std::string> bitsRestored;  // entries whose one damaged bit was restored exactly
  // Entries kept as found although their data disagrees with their CRC-32 (parts the XML rescue mended,
  // or the empty document replaced, are told as such instead).
  std::vector<std::string> damagedParts;
  // Entries the saved drawing lacks: ones left out (encrypted, an unknown compression method, data that
  // could not be read, a name that cannot be kept, a write the system refused), and content.xml when the
  // empty document took its place.
  std::vector<std::string> lostParts;
  // The entries among them that the system refused to write: a file saved from this repair is incomplete.
  std::vector<std::string> refusedParts;
  std::wstring reason;     // why the row was not repaired (empty when it was)
  bool encrypted = false;  // password-protected: its encrypted parts were kept as they were found
};

// The job itself; returns each row's report, in list order.
std::vector<RepairReport> RunRepairWithReports(JobParams& params);
// The same, each row's outcome only.
std::vector<RepairOutcome> RunRepair(JobParams& params);

// The worker thread's body: RunRepair on `*params`; returns 1.
int RepairJob(JobParams* params);
