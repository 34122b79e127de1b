#include "salvage/entry_extraction.h"

bool ExtractAllEntries(const std::wstring& folder, const std::wstring& damagedPath, JobParams& params) {
  WorkbenchSurface& workbench = *params.workbench;
  const int rows = workbench.ScanRowCount();
  if (rows == 0) return false;

  workbench.SetProgressRange(ProgressBar::File, 0, rows);
  workbench.SetProgressPosition(ProgressBar::File, 0);
  std::wstring base = folder;
  if (base.empty() || (base.back() != L'\\' && base.back() != L'/')) base += L'\\';
  for (int i = 0; i < rows; ++i) {
    const SalvageEntry entry = workbench.ScanRowEntry(i);
    std::wstring target = entry.name;
    if (PrepareEntryPath(base, target, workbench)) ExtractEntry(entry, damagedPath, target);
    workbench.SetProgressPosition(ProgressBar::File, i);
  }
  workbench.SetProgressPosition(ProgressBar::File, rows);
  return true;
}
