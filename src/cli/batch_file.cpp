/*
 * Takes one file of a batch through repair, save and report. RepairOneFile() gives it a working
 * folder and a ConsoleSurface that collects its log; SaveRepaired() runs only for a repaired file
 * with a destination, and logs to the same surface. The held output is taken last, so it has the
 * lines of both steps.
 */
#include "batch_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "archive/wide_text.h"
#include "cli_paths.h"
#include "file_reports.h"
#include "repack/save_job.h"
#include "salvage/repair_job.h"
#include "salvage/shown_text.h"
#include "salvage/working_folder.h"

namespace {

// Makes the folders of `relative` ('/' separated) below `base`, which exists. A name already taken by
// anything but a folder (a link included) is refused, so nothing is written through a link.
bool MakeMirrorFolder(const std::wstring& base, const std::wstring& relative, std::wstring& problem) {
  std::wstring path = base;
  for (std::size_t start = 0; start < relative.size();) {
    std::size_t end = relative.find(L'/', start);
    if (end == std::wstring::npos) end = relative.size();
    path = JoinPath(path, relative.substr(start, end - start));
    start = end + 1;
    const std::string fsPath = ToFsPath(path);
    if (::mkdir(fsPath.c_str(), 0777) == 0) continue;
    const int error = errno;
    struct stat info {};
    // Several workers may make the same folder at once, so mkdir comes first and a folder already
    // there is fine. lstat sees a link itself, not the folder it points to; errno was kept before
    // it because lstat can change it.
    if (error == EEXIST && ::lstat(fsPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    // "File exists" would not tell what is wrong, so a name taken by something else is reported as
    // not a folder.
    problem = L"cannot create the folder " + path + L": " + SystemErrorText(error == EEXIST ? ENOTDIR : error);
    return false;
  }
  return true;
}

SavedRow SaveRepaired(ConsoleSurface& surface, const BatchFile& work, const std::wstring& perFileFolder) {
  std::wstring problem;
  SavedRow saved;
  if (!MakeMirrorFolder(work.destination, work.file.mirror, problem)) {
    surface.AppendLogLine(work.file.path + L" could not be saved: " + problem + L"\r\n", kBlack);
    surface.AppendLogLine(work.file.path + L" not saved....\r\n", kRed);
    saved.outcome = SaveOutcome::Failed;
  } else {
    // A save set by the caller replaces SaveRow entirely; savedName and passedOverInput then go
    // unused here.
    saved = work.save ? work.save(surface, perFileFolder)
                      : SaveRow(surface, work.file.path, perFileFolder, SaveFolderOf(work.destination, work.file),
                                work.savedName, work.passedOverInput);
  }
  surface.AppendLogLine(kSeparatorLine, kBlack);
  return saved;
}

// A folder of the tree that could not be searched: its own report, and a line in the log.
BatchFileResult UnsearchableFolder(const WalkedFile& folder, bool json) {
  BatchFileResult result;
  result.report.file = folder.shown;
  result.report.outcome = "failed";
  result.report.reason = L"the folder could not be searched: " + folder.problem;
  if (!json) result.output.err = ToUtf8(L"odrevo-cli: " + EscapeControlCharacters(folder.shown + L": " + result.report.reason) + L"\n");
  return result;
}

}  // namespace

std::wstring SaveFolderOf(const std::wstring& destination, const WalkedFile& file) {
  return file.mirror.empty() ? destination : JoinPath(destination, file.mirror);
}

BatchFileResult RepairOneFile(const BatchFile& work, bool media, bool json) {
  // An entry with a problem is a folder, so there is nothing to repair; its result keeps whole
  // false, which counts against the batch's exit status.
  if (!work.file.problem.empty()) return UnsearchableFolder(work.file, json);
  std::wstring folder, problem;
  const bool ownFolder = MakeOwnWorkingFolder(folder, problem);
  ConsoleSurface surface({work.file.path}, folder, ownFolder);
  surface.SetBatchFile(true);
  surface.SetShownNames({work.file.shown});
  surface.SetQuietLog(json);
  surface.SetSaveOptions(work.destination, media);
  JobParams params = surface.params();
  PrepareRepair(params);
  const std::vector<RepairReport> repairs = RunRepairWithReports(params);
  surface.SetMessagesNameTheFile(false);
  std::vector<SavedRow> saves(1);
  const bool saving = !work.destination.empty();
  if (saving && repairs[0].outcome == RepairOutcome::Repaired)
    saves[0] = SaveRepaired(surface, work, PerFileFolderPath(folder, work.file.path, 0));

  const std::vector<std::wstring> shown{work.file.shown}, paths{work.file.path};
  BatchFileResult result;
  result.report = MakeFileReports({&shown, &paths, &repairs, saving ? &saves : nullptr, &surface}).front();
  // Without -d the repair alone decides; with -d, any save outcome but Saved makes the file count
  // as not whole.
  result.whole = RepairedWhole(repairs[0]) && (!saving || saves[0].outcome == SaveOutcome::Saved);
  result.output = surface.TakeHeldOutput();
  // Comes after the save, which works from the per-file path built on this folder.
  if (ownFolder) RemoveOwnWorkingFolder(folder);
  return result;
}
