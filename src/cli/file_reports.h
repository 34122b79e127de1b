#pragma once
// Turns what the repair (and, with -d, the save) made of each file into the reports --json prints.

#include <string>
#include <vector>

#include "console_surface.h"
#include "json_report.h"
#include "repack/save_job.h"
#include "salvage/repair_job.h"

struct ReportInputs {
  const std::vector<std::wstring>* shownNames;  // the files as the command line gave them
  const std::vector<std::wstring>* paths;       // the same files as the jobs saw them (absolute)
  const std::vector<RepairReport>* repairs;
  const std::vector<SavedRow>* saves;  // null without -d; empty when the destination was refused
  const ConsoleSurface* surface;
};

std::vector<FileReport> MakeFileReports(const ReportInputs& in);

// True when the row was repaired and every entry found could be written: the exit status is 0 only then.
bool RepairedWhole(const RepairReport& repair);
