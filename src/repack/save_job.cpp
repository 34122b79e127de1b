#include "repack/save_job.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "archive/wide_text.h"
#include "repack/folder_zipper.h"
#include "repack/input_files.h"
#include "repack/media_copy.h"
#include "repack/save_names.h"
#include "salvage/html_text.h"
#include "salvage/own_folder.h"
#include "salvage/stopped_rows.h"
#include "salvage/working_folder.h"

namespace {

bool IsExistingFolder(const std::wstring& path) {
  struct stat st;
  return !path.empty() && stat(ToFsPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A row whose scan found nothing has an empty per-file folder: packing it would give an archive of no
// entries, which no program opens. A folder that cannot be read is left to the zipper, which says why.
bool HoldsNothing(const std::wstring& folder) {
  DIR* listing = ::opendir(ToFsPath(folder).c_str());
  if (!listing) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(listing))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  ::closedir(listing);
  return empty;
}

std::wstring WithSeparator(const std::wstring& folder) {
  return folder.back() == L'/' ? folder : folder + L"/";
}

void StartSaving(JobParams& params, int rows) {
  WorkbenchSurface& workbench = *params.workbench;
  params.mainFrame->SetProcessing(true);
  workbench.SetProgressPosition(ProgressBar::File, 0);
  workbench.SetProgressPosition(ProgressBar::Total, 0);
  workbench.EnableSaveCommands(false);
  workbench.SetLogText(L"");
  workbench.SetSelectAllowed(false);
  workbench.EnableFileCommands(false);
  workbench.ShowInstruction(L"Please wait while .odg file(s) are saving....", {{19, 11}});
  workbench.EnableStopButton(true);
  workbench.ShowStopButton(true);
  workbench.ShowTotalProgressRow(true);
  workbench.Relayout();
  workbench.SetProgressRange(ProgressBar::Total, 0, rows);
  workbench.SetProgressPosition(ProgressBar::Total, 0);
}

// The media folder is made, filled and then removed again when it stayed empty: that removal is how the
// job learns the file had no pictures. It is used only when it is a real folder of the user's own, held
// open while the pictures go in, so a link planted under its name cannot send them elsewhere; a refusal
// or a failed copy is logged and the saved archive stays.
void ExtractMedia(WorkbenchSurface& workbench, const std::wstring& path, const std::wstring& sourceFolder,
                  const std::wstring& mediaFolder) {
  std::wstring problem;
  UniqueFd folder = OpenOwnFolder(mediaFolder, 0777, L"the media folder", problem);
  if (!folder.valid()) {
    workbench.AppendLogLine(path + L" media not extracted: " + problem + L"\r\n", kBlack);
    return;
  }
  std::wstring failure;
  if (!CopyMediaFiles(sourceFolder, folder.get(), failure))
    workbench.AppendLogLine(path + L" a picture could not be copied: " + failure + L"\r\n", kBlack);
  folder.Close();
  if (rmdir(ToFsPath(mediaFolder).c_str()) == 0)
    workbench.AppendLogLine(path + L" no media content is present in the file....\r\n", kBlack);
  else
    workbench.AppendLogLine(path + L" Media extration is done....\r\n", kBlack);
}

// A full disk or a damaged tree can refuse many entries: the first few are told one by one, the rest
// in one closing count, so the log stays readable and bounded.
constexpr std::size_t kLeftOutTold = 16;

void LogLeftOut(WorkbenchSurface& workbench, const std::wstring& path, const std::vector<LeftOutEntry>& leftOut) {
  for (std::size_t i = 0; i < leftOut.size() && i < kLeftOutTold; ++i)
    workbench.AppendLogLine(path + L" " + leftOut[i].name + L" was left out of the saved file: " + leftOut[i].reason +
                                L"\r\n",
                            kBlack);
  if (leftOut.size() > kLeftOutTold)
    workbench.AppendLogLine(path + L" " + std::to_wstring(leftOut.size() - kLeftOutTold) +
                                L" more entries were left out of the saved file....\r\n",
                            kBlack);
}

}  // namespace

SavedRow SaveRow(WorkbenchSurface& workbench, const std::wstring& path, const std::wstring& sourceFolder,
                 const std::wstring& destination, const std::wstring& savedName, bool passedOverInput) {
  SavedRow saved;
  saved.archive = JoinPath(destination, L"ODREP_" + savedName);
  workbench.AppendLogLine(path + L" saving of file starts....\r\n", kBlack);
  // An earlier file of that name (not an input: those are passed over) is replaced; the log says so.
  struct stat earlier {};
  const bool replacing = ::lstat(ToFsPath(saved.archive).c_str(), &earlier) == 0;
  FolderZipper zipper;
  const ZipOutcome zipped = zipper.ZipFolder(sourceFolder, saved.archive);
  if (workbench.MediaChecked())
    ExtractMedia(workbench, path, sourceFolder, JoinPath(destination, savedName + L"_MediaContent"));
  if (!zipped.ok) {
    workbench.AppendLogLine(path + L" could not be saved: " + zipped.reason + L"\r\n", kBlack);
    workbench.AppendLogLine(path + L" not saved....\r\n", kRed);
    saved.outcome = SaveOutcome::Failed;
    saved.archive.clear();
    return saved;
  }
  if (passedOverInput)
    workbench.AppendLogLine(path + L" would have replaced " + JoinPath(destination, L"ODREP_" + FileNameOf(path)) +
                                L", a file being repaired, which is kept; saved as " + saved.archive + L"....\r\n",
                            kBlack);
  else if (savedName != FileNameOf(path))
    workbench.AppendLogLine(path + L" shares its name with a file saved before it; saved as " + saved.archive +
                                L"....\r\n",
                            kBlack);
  if (replacing)
    workbench.AppendLogLine(path + L" replaced the earlier file " + saved.archive + L"....\r\n", kBlack);
  LogLeftOut(workbench, path, zipped.leftOut);
  workbench.AppendLogLine(path + L" saving of file done....\r\n", kGreen);
  saved.leftOut = zipped.leftOut;
  saved.outcome = zipped.leftOut.empty() ? SaveOutcome::Saved : SaveOutcome::SavedIncomplete;
  return saved;
}

namespace {

// True when the row left an archive in the destination.
bool WroteArchive(const SavedRow& row) {
  return row.outcome == SaveOutcome::Saved || row.outcome == SaveOutcome::SavedIncomplete;
}

// The closing message says how many files were saved and how many were not; it points at the
// destination only when something was written there.
void FinishSaving(JobParams& params, int rows, const std::wstring& typedDestination, int savedCount) {
  WorkbenchSurface& workbench = *params.workbench;
  workbench.SetProgressPosition(ProgressBar::Total, rows);
  workbench.AppendLogLine(L"Saving processing completed....\r\n", kBlack);
  workbench.AppendLogLine(kClosingLine, kBlack);
  workbench.ShowInstruction(
      L"Saving of .odg file(s) completed....\n Click exit to end the application or \nSelect new .odg file(s) to "
      L"repair....",
      {{11, 11}});
  workbench.ShowStopButton(false);
  workbench.EnableSaveCommands(true);
  workbench.SetSelectAllowed(true);
  workbench.EnableFileCommands(true);
  workbench.ShowProgressRows(false);
  params.mainFrame->SetProcessing(false);
  workbench.ShowTotalProgressRow(false);
  workbench.Relayout();
  const std::wstring counts =
      L"<br>" + std::to_wstring(savedCount) + L" file(s) saved, " + std::to_wstring(rows - savedCount) + L" not saved.";
  // A save that wrote nothing must not end as if it had, nor point at a folder it left as it was.
  if (savedCount == 0) {
    workbench.MessageBox(L"No file was saved." + counts, kMbInformation, true);
    return;
  }
  // The folder as typed goes into mark-up, so it is escaped: a name with '<', '&' or a quote shows as
  // typed and cannot add mark-up of its own.
  const std::wstring shown = EscapeHtml(typedDestination);
  workbench.MessageBox(L"File(s) saving process has been completed.Saved file(s) location is:<br><a href='" + shown +
                           L"'>" + shown + L"</a>" + counts,
                       kMbInformation, true);
}

}  // namespace

bool PrepareSave(JobParams& params) {
  if (!params.mainFrame->IsProcessing()) return true;
  params.workbench->MessageBox(L"Please stop the running process before saving the file(s).", kMbInformation, false);
  return false;
}

std::optional<std::vector<SavedRow>> RunSaveWithReports(JobParams& params) {
  WorkbenchSurface& workbench = *params.workbench;
  const std::wstring typedDestination = workbench.DestinationText();
  if (!IsExistingFolder(typedDestination)) {
    workbench.MessageBox(L"Please select a valid folder path.", kMbInformation, false);
    return std::nullopt;
  }
  const std::wstring workingFolder = workbench.WorkingFolder();
  if (IsInsideTransientFolders(typedDestination, workingFolder)) {
    workbench.MessageBox(L"This folder is Odrevo's temporary working place, emptied when new files are selected "
                         L"or Odrevo exits. Please select a valid folder path.",
                         kMbInformation, false);
    return std::nullopt;
  }
  const int rows = workbench.FileRowCount();
  StartSaving(params, rows);
  const std::wstring destination = WithSeparator(typedDestination);

  // Each row's text is asked for once: in the window every such question waits for the interface thread.
  std::vector<std::wstring> paths;
  paths.reserve(static_cast<std::size_t>(rows));
  InputFiles listed;
  for (int row = 0; row < rows; ++row) {
    paths.push_back(workbench.FileRowText(row));
    listed.Add(paths.back());
  }
  SaveNames names([&listed](const std::wstring& archive) { return listed.Holds(archive); });
  std::vector<SavedRow> saved(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    const std::wstring& path = paths[static_cast<std::size_t>(row)];
    SavedRow& result = saved[static_cast<std::size_t>(row)];
    if (workbench.RepairedMark(row) != 1) {
      workbench.AppendLogLine(path + L" cannot be saved,as it is not Repaired.\r\n", kRed);
      result.outcome = SaveOutcome::NotRepaired;
    } else if (!params.mainFrame->IsProcessing()) {
      LogStoppedRows(workbench, row, rows,
                     L" file is not saving as process has been stop by the user.... \r\n",
                     L" not saved....\r\n");
      break;
    } else if (const std::wstring source = PerFileFolderPath(workingFolder, path, row); HoldsNothing(source)) {
      workbench.AppendLogLine(path + L" nothing could be recovered from this file; no file was written....\r\n", kRed);
      result.outcome = SaveOutcome::NothingRecovered;
    } else {
      bool passedOverInput = false;
      const std::wstring name = names.Claim(destination, FileNameOf(path), &passedOverInput);
      result = SaveRow(workbench, path, source, destination, name, passedOverInput);
    }
    workbench.AppendLogLine(kSeparatorLine, kBlack);
    workbench.SetProgressPosition(ProgressBar::Total, row + 1);
  }
  FinishSaving(params, rows, typedDestination,
               static_cast<int>(std::count_if(saved.begin(), saved.end(), WroteArchive)));
  return saved;
}

std::optional<std::vector<SaveOutcome>> RunSave(JobParams& params) {
  const auto saved = RunSaveWithReports(params);
  if (!saved) return std::nullopt;
  std::vector<SaveOutcome> outcomes;
  for (const SavedRow& row : *saved) outcomes.push_back(row.outcome);
  return outcomes;
}

int SaveJob(JobParams* params) { return RunSave(*params) ? 1 : 0; }
