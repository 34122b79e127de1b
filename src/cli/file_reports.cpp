/*
 * Merges three sources into one report per file, matched by row index: the repair's result, the
 * save's result and the trouble text the surface kept. The repair sets the outcome first, the save
 * may then replace "repaired" with "saved" or "not-saved", and the reason is settled last because
 * it depends on the final outcome.
 */
#include "file_reports.h"

#include "archive/wide_text.h"
#include "cli_paths.h"

namespace {

const char* RepairOutcomeName(RepairOutcome outcome) {
  switch (outcome) {
    case RepairOutcome::Repaired: return "repaired";
    case RepairOutcome::NothingFound: return "nothing-found";
    case RepairOutcome::NotOpened: return "not-opened";
    case RepairOutcome::Stopped: return "stopped";
    case RepairOutcome::Failed: return "failed";
    case RepairOutcome::KeysLost: return "keys-lost";
  }
  return "failed";
}

// With -d a repaired file counts only once its archive is written; the report names that archive and
// what it lacks.
void ApplySave(const ReportInputs& in, std::size_t i, FileReport& report) {
  // Files that were not repaired keep the repair's outcome and reason.
  if (!in.saves || report.outcome != "repaired") return;
  // The list may be shorter than the repairs, even empty; a row without an entry counts as not
  // saved.
  const SavedRow* saved = i < in.saves->size() ? &(*in.saves)[i] : nullptr;
  if (saved && !saved->archive.empty()) {
    report.outcome = "saved";
    report.outputArchive = AbsolutePath(saved->archive);
    for (const LeftOutEntry& entry : saved->leftOut) report.leftOut.push_back({entry.name, entry.reason});
    return;
  }
  report.outcome = "not-saved";
  if (report.reason.empty()) report.reason = L"the repaired drawing could not be saved";
}

}  // namespace

bool RepairedWhole(const RepairReport& repair) {
  return repair.outcome == RepairOutcome::Repaired && repair.refusedParts.empty();
}

// The shown names and the surface's rows must cover every index of the repairs.
std::vector<FileReport> MakeFileReports(const ReportInputs& in) {
  std::vector<FileReport> reports;
  for (std::size_t i = 0; i < in.repairs->size(); ++i) {
    const RepairReport& repair = (*in.repairs)[i];
    FileReport report;
    report.file = (*in.shownNames)[i];
    report.outcome = RepairOutcomeName(repair.outcome);
    report.entriesFound = repair.entriesFound;
    report.entriesWritten = repair.entriesWritten;
    report.placeholders = repair.placeholders;
    report.mendedParts = repair.mendedParts;
    report.resyncs = repair.resyncs;
    report.bitsRestored = repair.bitsRestored;
    report.damagedParts = repair.damagedParts;
    report.lostParts = repair.lostParts;
    report.encrypted = repair.encrypted;
    // The system's own words (a message, a "could not be ..." line) say more than the job's summary.
    const std::wstring trouble = in.surface->RowTrouble(static_cast<int>(i));
    // Must come before the save is applied, which fills in its general reason only when none is
    // set here.
    if (repair.outcome != RepairOutcome::Repaired) report.reason = trouble.empty() ? repair.reason : trouble;
    else if (in.saves) report.reason = trouble;
    ApplySave(in, i, report);
    // Trouble noted along the way does not explain a file that was saved after all.
    if (report.outcome == "saved") report.reason.clear();
    // Success with refused parts still needs a reason: two of them after a save give "the saved
    // archive is incomplete: 2 entries could not be written".
    if ((report.outcome == "saved" || report.outcome == "repaired") && !repair.refusedParts.empty())
      report.reason = (report.outcome == "saved" ? L"the saved archive is incomplete: " : L"") +
                      std::to_wstring(repair.refusedParts.size()) + L" entries could not be written";
    reports.push_back(std::move(report));
  }
  return reports;
}
