/*
 * Carries one repair command from parsed options to exit status. The destination and the working
 * folder are settled before any job starts, so a refusal there ends the command early. After that
 * the repair, the optional save and the optional JSON reports all work with the same
 * ConsoleSurface, and lists are matched by row: files holds the absolute form of options.files in
 * the same order.
 */
#include "repair_command_line.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "archive/wide_text.h"
#include "cli_paths.h"
#include "console_surface.h"
#include "console_text.h"
#include "file_reports.h"
#include "interrupt.h"
#include "save_command_line.h"
#include "salvage/repair_job.h"
#include "salvage/working_folder.h"

namespace {

bool Exists(const std::wstring& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling link under that name also counts as existing.
  return ::lstat(ToFsPath(path).c_str(), &info) == 0;
}

// The folder the per-file folders go into: the user's (made when missing), which must not hold any of the
// per-file folders yet, or a unique one of the command's own inside the private temporary folder.
struct WorkingFolderChoice {
  std::wstring path;
  bool owned = false;
  // The caller tests for 0 or more because exit statuses start at 0; -1 means the folder is
  // usable.
  int failure = -1;  // the exit status when the folder cannot be used
};

WorkingFolderChoice ChooseWorkingFolder(const CliOptions& options, const std::vector<std::wstring>& files) {
  if (!options.extractTo.empty()) {
    const std::wstring folder = AbsolutePath(options.extractTo);
    if (!AcceptOutputFolder(folder)) return {folder, false, kExitUsage};
    // All rows are checked before the job starts, so a clash on the last file stops the command
    // before the first one is repaired.
    for (std::size_t row = 0; row < files.size(); ++row) {
      const std::wstring perFile = PerFileFolderPath(folder, files[row], static_cast<int>(row));
      if (Exists(perFile)) {
        Complain(perFile + L" already exists; nothing was written. Move it away or choose another folder.");
        return {folder, false, kExitUsage};
      }
    }
    return {folder, false};
  }
  std::wstring own, problem;
  if (!MakeOwnWorkingFolder(own, problem)) {
    Complain(problem);
    // Not a usage error: the user named no folder here, so the command line is not at fault.
    return {L"", true, kExitNotRepaired};
  }
  return {own, true};
}

}  // namespace

int RunRepairCommand(const CliOptions& options) {
  std::vector<std::wstring> files;
  for (const auto& file : options.files) files.push_back(AbsolutePath(file));
  if (!AcceptOutputFolder(options.destination)) return kExitUsage;
  const WorkingFolderChoice folder = ChooseWorkingFolder(options, files);
  if (folder.failure >= 0) return folder.failure;

  ConsoleSurface surface(files, folder.path, folder.owned);
  surface.SetSaveOptions(options.destination, options.media);
  surface.SetShownNames(options.files);
  surface.SetQuietLog(options.json);
  JobParams params = surface.params();
  // The handler is given a pointer into surface, so it has to be removed before surface goes out
  // of scope.
  InstallInterruptHandler(&surface.frame);
  PrepareRepair(params);
  const std::vector<RepairReport> repairs = RunRepairWithReports(params);
  surface.SetMessagesNameTheFile(false);
  bool allDone = std::all_of(repairs.begin(), repairs.end(), RepairedWhole);
  // A Ctrl-C during the repair stops the whole command: nothing is saved.
  std::vector<SavedRow> saves;
  const bool saving = !options.destination.empty();
  // SaveEveryRow stands before allDone on purpose: a file that was not repaired whole makes the
  // status a failure but does not stop the save from running.
  if (saving) allDone = !Interrupted() && SaveEveryRow(params, &saves) && allDone;
  RemoveInterruptHandler();
  if (options.json) {
    // A null saves pointer means no save was asked for; an empty list means one was asked for but
    // gave no rows, as after an interrupt.
    const ReportInputs inputs{&options.files, &files, &repairs, saving ? &saves : nullptr, &surface};
    for (const FileReport& report : MakeFileReports(inputs)) std::printf("%s\n", FileReportJson(report).c_str());
    std::fflush(stdout);
  }

  // A folder chosen by the user is left in place with its contents.
  if (folder.owned) RemoveOwnWorkingFolder(folder.path);
  return ExitStatusOf(allDone);
}
