#include "repack/save_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include "archive/wide_text.h"
#include "repack/folder_zipper.h"
#include "repack/media_copy.h"
#include "salvage/html_text.h"
#include "salvage/own_folder.h"
#include "salvage/stopped_rows.h"
#include "salvage/working_folder.h"

namespace {

bool IsExistingFolder(const std::wstring& path) {
  struct stat st;
  return !path.empty() && stat(ToFsPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

SaveOutcome SaveRow(WorkbenchSurface& workbench, const std::wstring& destination, int row,
                    const std::wstring& path) {
  const std::wstring name = FileNameOf(path);
  const std::wstring sourceFolder = PerFileFolderPath(workbench.WorkingFolder(), path, row);
  workbench.AppendLogLine(path + L" saving of file starts....\r\n", kBlack);
  FolderZipper zipper;
  const ZipOutcome zipped = zipper.ZipFolder(sourceFolder, destination + L"ODREP_" + name);
  if (workbench.MediaChecked()) ExtractMedia(workbench, path, sourceFolder, destination + name + L"_MediaContent");
  if (!zipped.ok) {
    workbench.AppendLogLine(path + L" could not be saved: " + zipped.reason + L"\r\n", kBlack);
    workbench.AppendLogLine(path + L" not saved....\r\n", kRed);
    return SaveOutcome::Failed;
  }
  workbench.AppendLogLine(path + L" saving of file done....\r\n", kGreen);
  return SaveOutcome::Saved;
}

void FinishSaving(JobParams& params, int rows, const std::wstring& typedDestination) {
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
  // The folder as typed goes into mark-up, so it is escaped: a name with '<', '&' or a quote shows as
  // typed and cannot add mark-up of its own.
  const std::wstring shown = EscapeHtml(typedDestination);
  workbench.MessageBox(L"File(s) saving process has been completed.Saved file(s) location is:<br><a href='" +
                           shown + L"'>" + shown + L"</a>",
                       kMbInformation, true);
}

}  // namespace

bool PrepareSave(JobParams& params) {
  if (!params.mainFrame->IsProcessing()) return true;
  params.workbench->MessageBox(L"Please stop the running process before saving the file(s).", kMbInformation, false);
  return false;
}

std::optional<std::vector<SaveOutcome>> RunSave(JobParams& params) {
  WorkbenchSurface& workbench = *params.workbench;
  const std::wstring typedDestination = workbench.DestinationText();
  if (!IsExistingFolder(typedDestination)) {
    workbench.MessageBox(L"Please select a valid folder path.", kMbInformation, false);
    return std::nullopt;
  }
  const int rows = workbench.FileRowCount();
  StartSaving(params, rows);
  const std::wstring destination = WithSeparator(typedDestination);

  std::vector<SaveOutcome> outcomes(static_cast<std::size_t>(rows), SaveOutcome::Stopped);
  for (int row = 0; row < rows; ++row) {
    const std::wstring path = workbench.FileRowText(row);
    if (workbench.RepairedMark(row) != 1) {
      workbench.AppendLogLine(path + L" cannot be saved,as it is not Repaired.\r\n", kRed);
      outcomes[static_cast<std::size_t>(row)] = SaveOutcome::NotRepaired;
    } else if (!params.mainFrame->IsProcessing()) {
      LogStoppedRows(workbench, row, rows,
                     L" file is not saving as process has been stop by the user.... \r\n",
                     L" not saved....\r\n");
      break;
    } else {
      outcomes[static_cast<std::size_t>(row)] = SaveRow(workbench, destination, row, path);
    }
    workbench.AppendLogLine(kSeparatorLine, kBlack);
    workbench.SetProgressPosition(ProgressBar::Total, row + 1);
  }
  FinishSaving(params, rows, typedDestination);
  return outcomes;
}

int SaveJob(JobParams* params) { return RunSave(*params) ? 1 : 0; }
