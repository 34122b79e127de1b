#include "salvage/repair_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>

#include "archive/wide_text.h"
#include "odrevo_config.h"
#include "salvage/entry_extraction.h"
#include "salvage/local_header_scanner.h"
#include "salvage/package_step.h"
#include "salvage/stopped_rows.h"
#include "salvage/working_folder.h"

namespace {

const std::wstring kSupportMail = FromUtf8(ODREVO_SUPPORT_MAIL);

std::vector<BoldSpan> SpansOf(const std::wstring& text, const std::vector<std::wstring>& parts) {
  std::vector<BoldSpan> spans;
  for (const auto& part : parts) {
    const auto at = text.find(part);
    if (at != std::wstring::npos) spans.push_back({static_cast<int>(at), static_cast<int>(part.size())});
  }
  return spans;
}

// The per-file folder must be a real folder of its own: an existing one is fine, a link or a file under
// its name is not, and neither is a folder that cannot be made (its entries would all be lost unseen).
bool MakePerFileFolder(const std::wstring& folder, std::wstring& error) {
  const std::string fsFolder = ToFsPath(folder);
  if (::mkdir(fsFolder.c_str(), 0777) == 0) return true;
  const int reason = errno;
  struct stat info {};
  if (reason == EEXIST && ::lstat(fsFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  error = folder + L": " + SystemErrorText(reason == EEXIST ? ENOTDIR : reason);
  return false;
}

RepairOutcome RepairOpenedRow(JobParams& params, const std::wstring& workingFolder, int row, const std::wstring& path) {
  WorkbenchSurface& workbench = *params.workbench;
  std::wstring error = L"there is no working folder";
  const std::wstring folder = workingFolder.empty() ? std::wstring() : PerFileFolderPath(workingFolder, path, row);
  if (folder.empty() || !MakePerFileFolder(folder, error)) {
    workbench.AppendLogLine(path + L" could not be repaired: " + error + L"\r\n", kBlack);
    return RepairOutcome::Failed;
  }
  RepairOutcome outcome = RepairOutcome::NothingFound;
  if (ExtractAllEntries(folder, path, params)) {
    MakePackage(folder, path, workbench);
    workbench.AppendLogLine(path + L" preview of file is available....\r\n", kBlack);
    workbench.AppendLogLine(path + L"  Repaired....\r\n", kGreen);
    workbench.AppendLogLine(kSeparatorLine, kBlack);
    outcome = RepairOutcome::Repaired;
  } else {
    workbench.AppendLogLine(path + L" extraction of file failed. Please contact at " + kSupportMail +
                                L" for further assitance.\r\n",
                            kBlack);
  }
  workbench.SetRepairedMark(row, 1);
  return outcome;
}

// One row: Stopped (nothing done) when the processing flag is already clear. A failure of the system
// while the row is handled is logged and the job goes on with the next row.
RepairOutcome RepairRow(JobParams& params, const std::wstring& workingFolder, int row) {
  WorkbenchSurface& workbench = *params.workbench;
  std::wstring path;
  try {
    path = workbench.FileRowText(row);
    workbench.ClearScanTable();
    if (!params.mainFrame->IsProcessing()) return RepairOutcome::Stopped;
    if (!ScanLocalHeaders(path, params)) {
      workbench.AppendLogLine(path + L" extraction of file failed.Please contact at " + kSupportMail +
                                  L" for further assitance.\r\n",
                              kBlack);
      return RepairOutcome::NotOpened;
    }
    return RepairOpenedRow(params, workingFolder, row, path);
  } catch (const std::exception& failure) {
    workbench.AppendLogLine(path + L" could not be repaired: " + FromUtf8(failure.what()) + L"\r\n", kBlack);
    return RepairOutcome::Failed;
  }
}

void FinishRepair(JobParams& params, int rows) {
  WorkbenchSurface& workbench = *params.workbench;
  workbench.SetProgressPosition(ProgressBar::Total, rows);
  workbench.ShowPreview(L"", kPreviewSelectFile);
  workbench.AppendLogLine(L"Repairing process completed....\r\n", kBlack);
  workbench.AppendLogLine(kClosingLine, kBlack);
  workbench.SetSelectAllowed(true);
  workbench.ShowStopButton(false);
  workbench.EnableSaveCommands(true);
  workbench.EnableFileCommands(true);
  const std::wstring instruction =
      L"Click item in the list to see the preview in right side.\nClick Browse folder to select destination "
      L"path.\nClick Save.... to save .odg file(s)";
  workbench.ShowInstruction(instruction, SpansOf(instruction, {L"item in the list", L"Browse folder", L"Save....", L".odg"}));
  params.mainFrame->SetProcessing(false);
  workbench.ShowProgressRows(false);
  workbench.Relayout();
}

}  // namespace

std::vector<RepairOutcome> RunRepair(JobParams& params) {
  WorkbenchSurface& workbench = *params.workbench;
  const int rows = workbench.FileRowCount();
  const std::wstring workingFolder = workbench.WorkingFolder();
  if (!workingFolder.empty()) ::mkdir(ToFsPath(workingFolder).c_str(), 0700);  // an existing one is fine

  workbench.ShowProgressRows(true);
  workbench.Relayout();
  workbench.SetProgressRange(ProgressBar::Total, 0, rows);
  workbench.SetProgressPosition(ProgressBar::Total, 0);

  std::vector<RepairOutcome> outcomes(static_cast<std::size_t>(rows), RepairOutcome::Stopped);
  for (int row = 0; row < rows; ++row) {
    const RepairOutcome outcome = RepairRow(params, workingFolder, row);
    if (outcome == RepairOutcome::Stopped) {
      LogStoppedRows(workbench, row, rows,
                     L" file is not extracting as process has been stop by the user.... \r\n",
                     L" not Repaired....\r\n");
      break;
    }
    outcomes[static_cast<std::size_t>(row)] = outcome;
    workbench.SetProgressPosition(ProgressBar::Total, row + 1);
  }
  FinishRepair(params, rows);
  return outcomes;
}

int RepairJob(JobParams* params) {
  RunRepair(*params);
  return 1;
}
