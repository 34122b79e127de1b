#include "salvage/entry_extraction.h"

#include <cerrno>

#include "archive/wide_text.h"

namespace {

// A full disk refuses every entry of a file in turn: the first few failures are told one by one, the
// rest in one closing count, so the log stays readable and bounded.
constexpr int kFailuresTold = 16;

class WriteFailures {
 public:
  WriteFailures(WorkbenchSurface& workbench, const std::wstring& damagedPath)
      : workbench_(workbench), damagedPath_(damagedPath) {}

  void Add(const std::wstring& what, const std::wstring& reason) {
    if (++count_ <= kFailuresTold)
      workbench_.AppendLogLine(damagedPath_ + L" " + what + L" could not be written: " + reason + L"\r\n", kBlack);
  }

  void Close() {
    if (count_ > kFailuresTold)
      workbench_.AppendLogLine(damagedPath_ + L" " + std::to_wstring(count_ - kFailuresTold) +
                                   L" more entries could not be written....\r\n",
                               kBlack);
  }

 private:
  WorkbenchSurface& workbench_;
  const std::wstring& damagedPath_;
  int count_ = 0;
};

}  // namespace

bool ExtractAllEntries(const std::wstring& folder, const std::wstring& damagedPath, JobParams& params) {
  WorkbenchSurface& workbench = *params.workbench;
  const int rows = workbench.ScanRowCount();
  if (rows == 0) return false;

  workbench.SetProgressRange(ProgressBar::File, 0, rows);
  workbench.SetProgressPosition(ProgressBar::File, 0);
  std::wstring base = folder;
  if (base.empty() || (base.back() != L'\\' && base.back() != L'/')) base += L'\\';
  WriteFailures failures(workbench, damagedPath);
  const MainFrameSurface& frame = *params.mainFrame;
  const auto keepGoing = [&frame] { return frame.IsProcessing(); };
  for (int i = 0; i < rows && keepGoing(); ++i) {
    const SalvageEntry entry = workbench.ScanRowEntry(i);
    std::wstring target = entry.name;
    if (PrepareEntryPath(base, target, workbench)) {
      const std::wstring failure = ExtractEntry(entry, damagedPath, target, keepGoing);
      if (!failure.empty()) failures.Add(entry.name, failure);
    }
    workbench.SetProgressPosition(ProgressBar::File, i);
  }
  failures.Close();
  workbench.SetProgressPosition(ProgressBar::File, rows);
  return true;
}
