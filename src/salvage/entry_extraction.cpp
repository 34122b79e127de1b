#include "salvage/entry_extraction.h"

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "archive/wide_text.h"
#include "salvage/found_size_check.h"
#include "salvage/restore/bit_restoration.h"
#include "package/package_files.h"
#include "salvage/html_text.h"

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

// A folder entry is made as a folder; whatever data it carries is not looked at. An existing folder of
// that name is fine. Empty when it was made; otherwise the system's words.
std::wstring MakeFolderEntry(const std::wstring& targetPath) {
  if (::mkdir(ToFsPath(targetPath).c_str(), 0777) == 0) return {};
  const int error = errno;
  struct stat info {};
  if (error == EEXIST && ::lstat(ToFsPath(targetPath).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return SystemErrorText(error == EEXIST ? ENOTDIR : error);
}

// Keeps `damaged` in step with the file that now stands under the entry's name.
void NoteVerdict(std::vector<DamagedEntry>& damaged, const std::wstring& name, CrcVerdict verdict, bool told) {
  if (verdict == CrcVerdict::NotJudged) return;
  std::erase_if(damaged, [&name](const DamagedEntry& entry) { return entry.name == name; });
  if (verdict == CrcVerdict::Contradicts) damaged.push_back({name, told});
}

// Writes one row's file (or folder). Empty, or the system's words for a write it refused.
std::wstring ExtractRow(const SalvageEntry& entry, const std::wstring& damagedPath, const std::wstring& target,
                        WorkbenchSurface& workbench, const std::function<bool()>& keepGoing,
                        BitRestoration* restoration, ExtractionNotes& notes) {
  if (IsFolderEntryName(entry.name)) return MakeFolderEntry(target);
  CrcVerdict verdict = CrcVerdict::NotJudged;
  const std::wstring failure = ExtractEntry(entry, damagedPath, target, keepGoing, restoration, &verdict);
  bool told = false;
  // An entry a stop cut short is not judged: the whole row goes with the rows the stop reached.
  if (failure.empty() && entry.sizeFound && keepGoing()) {
    const FoundSizeOutcome outcome = CheckFoundSize(entry, target);
    if (outcome != FoundSizeOutcome::Whole) workbench.AppendLogLine(damagedPath + FoundSizeLine(entry, outcome), kBlack);
    if (outcome == FoundSizeOutcome::LeftOut) notes.leftOut.push_back(entry.name);
    if (outcome == FoundSizeOutcome::LeftOut) verdict = CrcVerdict::NotJudged;
    told = outcome == FoundSizeOutcome::NotWholeKept;
  }
  if (entry.sizeFieldWrong && verdict == CrcVerdict::Matches) verdict = CrcVerdict::MatchesAtAnotherSize;
  // Damaged data that left nothing behind (a stream that could not be inflated, data cut off by the
  // end of the file) is said, not dropped quietly. An entry whose size had to be found was judged above.
  if (failure.empty() && !entry.sizeFound && keepGoing() && !PathExists(target)) {
    workbench.AppendLogLine(damagedPath + L" " + entry.name + L" is damaged and could not be read; it has been left out....\r\n",
                            kBlack);
    notes.leftOut.push_back(entry.name);
  }
  if (verdict == CrcVerdict::MatchesAtAnotherSize)
    workbench.AppendLogLine(damagedPath + L" " + entry.name +
                                L" had a wrong size in its header; its whole data was kept, as its checksum "
                                L"proves....\r\n",
                            kBlack);
  NoteVerdict(notes.damaged, entry.name, verdict, told);
  return failure;
}

}  // namespace

bool ExtractAllEntries(const std::wstring& folder, const std::wstring& damagedPath, JobParams& params,
                       ExtractionNotes* given) {
  WorkbenchSurface& workbench = *params.workbench;
  const int rows = workbench.ScanRowCount();
  if (rows == 0) return false;

  workbench.SetProgressRange(ProgressBar::File, 0, rows);
  workbench.SetProgressPosition(ProgressBar::File, 0);
  std::wstring base = folder;
  if (base.empty() || base.back() != L'/') base += L'/';
  WriteFailures failures(workbench, damagedPath);
  const MainFrameSurface& frame = *params.mainFrame;
  const auto keepGoing = [&frame] { return frame.IsProcessing(); };
  BitRestoration restoration(params.mainFrame, params.smallRestoreBudget ? SmallRestoreLimits() : RestoreLimits{});
  bool folderRefusalShown = false;
  ExtractionNotes unasked;
  ExtractionNotes& notes = given ? *given : unasked;
  for (int i = 0; i < rows && keepGoing(); ++i) {
    const SalvageEntry entry = workbench.ScanRowEntry(i);
    std::wstring target = entry.name, failure;
    if (!PrepareEntryPath(base, target, failure)) {
      if (!failure.empty() && !folderRefusalShown) {
        workbench.MessageBox(EscapeHtml(failure), kMbInformation, false);
        folderRefusalShown = true;
      }
      // A name that climbs out of the document's folder is never written; it is still said and counted
      // as lost, not dropped without a word.
      if (failure.empty() && entry.name.find(L"..") != std::wstring::npos) {
        workbench.AppendLogLine(damagedPath + L" " + entry.name +
                                    L" has a name that leads outside the document's folder; it has been left out....\r\n",
                                kBlack);
        notes.leftOut.push_back(entry.name);
      }
    } else {
      const std::size_t restoredBefore = restoration.restored().size();
      failure = ExtractRow(entry, damagedPath, target, workbench, keepGoing, &restoration, notes);
      if (failure.empty() && restoration.restored().size() > restoredBefore) {
        const bool twoBits = restoration.restoredBits().back() == 2;
        workbench.AppendLogLine(damagedPath + L" " + entry.name +
                                    (twoBits ? L" had 2 damaged bits; they were restored exactly....\r\n"
                                             : L" had one damaged bit; it was restored exactly (checked against its CRC-32)....\r\n"),
                                kBlack);
        notes.restored.push_back(entry.name);
      }
    }
    if (!failure.empty()) {
      failures.Add(entry.name, failure);
      notes.leftOut.push_back(entry.name);
      notes.refused.push_back(entry.name);
    }
    workbench.SetProgressPosition(ProgressBar::File, i);
  }
  failures.Close();
  workbench.SetProgressPosition(ProgressBar::File, rows);
  return true;
}
