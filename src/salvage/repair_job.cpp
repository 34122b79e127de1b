#include "salvage/repair_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "archive/wide_text.h"
#include "odrevo_config.h"
#include "package/package_files.h"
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

// The working folder as the job found it: its path, or why nothing may be written there.
struct WorkingFolderState {
  std::wstring path;
  std::wstring problem;
};

// An entry name as the archive stored it: the name's own bytes, with '/' separators.
std::string PartNameOf(const std::wstring& entryName) {
  std::string bytes = ToUtf8(entryName);
  for (char& c : bytes)
    if (c == '\\') c = '/';
  return bytes;
}

RepairReport Outcome(RepairOutcome outcome, std::wstring reason = {}) {
  RepairReport report;
  report.outcome = outcome;
  report.reason = std::move(reason);
  return report;
}

bool Holds(const std::vector<std::string>& parts, const std::string& part) {
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

// The entries kept as found against their CRC-32, once the package step has had its say: a part it
// mended or replaced is told as such; every other one is told here (unless extraction already did).
void TellDamagedParts(WorkbenchSurface& workbench, const std::wstring& path, const std::vector<DamagedEntry>& damaged,
                      RepairReport& report) {
  for (const DamagedEntry& entry : damaged) {
    std::string part = PartNameOf(entry.name);
    if (Holds(report.mendedParts, part) || Holds(report.lostParts, part)) continue;
    if (!entry.told)
      workbench.AppendLogLine(path + L" " + entry.name +
                                  L" does not match its checksum; it has been kept as found, and parts of it may be "
                                  L"wrong....\r\n",
                              kBlack);
    report.damagedParts.push_back(std::move(part));
  }
}

RepairReport RepairOpenedRow(JobParams& params, const WorkingFolderState& workingFolder, int row,
                             const std::wstring& path, std::vector<std::wstring> leftOut) {
  WorkbenchSurface& workbench = *params.workbench;
  RepairReport report;
  report.entriesFound = workbench.ScanRowCount();
  std::wstring error = workingFolder.problem;
  const std::wstring folder = error.empty() ? PerFileFolderPath(workingFolder.path, path, row) : std::wstring();
  if (folder.empty() || !MakePerFileFolder(folder, error)) {
    workbench.AppendLogLine(path + L" could not be repaired: " + error + L"\r\n", kBlack);
    report.outcome = RepairOutcome::Failed;
    report.reason = error;
    return report;
  }
  report.outcome = RepairOutcome::NothingFound;
  ExtractionNotes notes;
  notes.leftOut = std::move(leftOut);
  if (ExtractAllEntries(folder, path, params, &notes)) {
    // A stop cuts extraction short, so what the folder holds is not the file's repair: the row goes with
    // the rows the stop reached, and Save leaves it out.
    if (!params.mainFrame->IsProcessing()) return Outcome(RepairOutcome::Stopped, L"stopped while this file was extracted");
    for (const std::wstring& name : notes.restored) report.bitsRestored.push_back(PartNameOf(name));
    for (const std::wstring& name : notes.refused) report.refusedParts.push_back(PartNameOf(name));
    report.entriesWritten = static_cast<int>(ListPackageParts(folder).size());
    PackageStepResult package = MakePackage(folder, path, workbench);
    // Nothing of it can be read, so nothing is marked for saving: an archive of what cannot be opened
    // would only pass for a rescue.
    if (package.keysLost) {
      workbench.AppendLogLine(kSeparatorLine, kBlack);
      RepairReport lost = Outcome(RepairOutcome::KeysLost, L"password-protected, and its keys were lost with its manifest");
      lost.entriesFound = report.entriesFound;
      lost.entriesWritten = report.entriesWritten;
      lost.bitsRestored = std::move(report.bitsRestored);
      lost.encrypted = true;
      return lost;
    }
    report.encrypted = package.encrypted;
    report.mendedParts = std::move(package.mendedParts);
    report.resyncs = std::move(package.resyncs);
    report.placeholders = std::move(package.placeholders);
    report.lostParts = std::move(package.lostParts);
    TellDamagedParts(workbench, path, notes.damaged, report);
    if (!notes.refused.empty())
      workbench.AppendLogLine(path + L" " + std::to_wstring(notes.refused.size()) +
                                  L" of its entries could not be written; a file saved from it will be "
                                  L"incomplete....\r\n",
                              kBlack);
    workbench.AppendLogLine(path + L" preview of file is available....\r\n", kBlack);
    workbench.AppendLogLine(path + L"  Repaired....\r\n", kGreen);
    workbench.AppendLogLine(kSeparatorLine, kBlack);
    report.outcome = RepairOutcome::Repaired;
  } else {
    workbench.AppendLogLine(path + L" extraction of file failed. Please contact at " + kSupportMail +
                                L" for further assitance.\r\n",
                            kBlack);
    report.reason = L"no entry of the archive was found";
  }
  // The entries left out first, in file order; a part the package step replaced is named once.
  std::vector<std::string> lost;
  for (const std::wstring& name : notes.leftOut) lost.push_back(PartNameOf(name));
  for (std::string& part : report.lostParts)
    if (std::find(lost.begin(), lost.end(), part) == lost.end()) lost.push_back(std::move(part));
  report.lostParts = std::move(lost);
  workbench.SetRepairedMark(row, 1);
  return report;
}

// One row: Stopped (nothing done) when the processing flag is already clear. A failure of the system
// while the row is handled is logged and the job goes on with the next row.
RepairReport RepairRow(JobParams& params, const WorkingFolderState& workingFolder, int row) {
  WorkbenchSurface& workbench = *params.workbench;
  std::wstring path;
  try {
    path = workbench.FileRowText(row);
    workbench.ClearScanTable();
    if (!params.mainFrame->IsProcessing()) return Outcome(RepairOutcome::Stopped, L"stopped before this file");
    std::vector<std::wstring> leftOut;
    if (!ScanLocalHeaders(path, params, ScanReader::kDefaultBufferSize, &leftOut)) {
      workbench.AppendLogLine(path + L" extraction of file failed.Please contact at " + kSupportMail +
                                  L" for further assitance.\r\n",
                              kBlack);
      return Outcome(RepairOutcome::NotOpened, L"the file could not be opened");
    }
    return RepairOpenedRow(params, workingFolder, row, path, std::move(leftOut));
  } catch (const std::exception& failure) {
    workbench.AppendLogLine(path + L" could not be repaired: " + FromUtf8(failure.what()) + L"\r\n", kBlack);
    return Outcome(RepairOutcome::Failed, FromUtf8(failure.what()));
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

std::vector<RepairReport> RunRepairWithReports(JobParams& params) {
  WorkbenchSurface& workbench = *params.workbench;
  const int rows = workbench.FileRowCount();
  WorkingFolderState workingFolder{workbench.WorkingFolder(), {}};
  MakeWorkingFolder(workingFolder.path, workingFolder.problem);

  workbench.ShowProgressRows(true);
  workbench.Relayout();
  workbench.SetProgressRange(ProgressBar::Total, 0, rows);
  workbench.SetProgressPosition(ProgressBar::Total, 0);

  std::vector<RepairReport> reports(static_cast<std::size_t>(rows), Outcome(RepairOutcome::Stopped, L"stopped before this file"));
  for (int row = 0; row < rows; ++row) {
    RepairReport report = RepairRow(params, workingFolder, row);
    const bool stopped = report.outcome == RepairOutcome::Stopped;
    reports[static_cast<std::size_t>(row)] = std::move(report);
    if (stopped) {
      LogStoppedRows(workbench, row, rows,
                     L" file is not extracting as process has been stop by the user.... \r\n",
                     L" not Repaired....\r\n");
      break;
    }
    workbench.SetProgressPosition(ProgressBar::Total, row + 1);
  }
  FinishRepair(params, rows);
  return reports;
}

std::vector<RepairOutcome> RunRepair(JobParams& params) {
  std::vector<RepairOutcome> outcomes;
  for (const RepairReport& report : RunRepairWithReports(params)) outcomes.push_back(report.outcome);
  return outcomes;
}

int RepairJob(JobParams* params) {
  RunRepair(*params);
  return 1;
}
