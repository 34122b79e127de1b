#pragma once
// The job surface of odrevo-cli: log lines on stdout (coloured on a terminal), progress on stderr (on a
// terminal only), message boxes as plain lines on stderr, and the files of the command line as rows.

#include <string>
#include <vector>

#include "progress_line.h"
#include "salvage/job_surface.h"

class ConsoleSurface : public WorkbenchSurface {
 public:
  // `workingFolder` is where the per-file folders go; when `ownsFolder`, clearing it empties it (the
  // folder is the command's own), otherwise clearing leaves it alone (a folder the user named).
  ConsoleSurface(std::vector<std::wstring> files, std::wstring workingFolder, bool ownsFolder);

  MainFrameSurface frame;
  JobParams params() { return JobParams{&frame, this}; }

  int FileRowCount() override;
  std::wstring FileRowText(int row) override;
  int RepairedMark(int row) override;
  void SetRepairedMark(int row, int mark) override;
  void SetListReplace() override {}

  void ClearScanTable() override { scanRows_.clear(); }
  void AppendScanRow(const SalvageEntry& entry) override { scanRows_.push_back(entry); }
  int ScanRowCount() override { return static_cast<int>(scanRows_.size()); }
  SalvageEntry ScanRowEntry(int row) override { return scanRows_.at(static_cast<std::size_t>(row)); }

  void SetLogText(const std::wstring&) override {}
  void AppendLogLine(const std::wstring& text, Colour colour) override;

  void SetProgressRange(ProgressBar bar, int lower, int upper) override;
  void SetProgressPosition(ProgressBar bar, int position) override;

  void ShowInstruction(const std::wstring&, const std::vector<BoldSpan>&) override {}
  void EnableFileCommands(bool) override {}
  void EnableSaveCommands(bool) override {}
  void SetSelectAllowed(bool) override {}
  void EnableStopButton(bool) override {}
  void ShowStopButton(bool) override {}
  void ShowProgressRows(bool on) override;
  void ShowTotalProgressRow(bool) override {}
  void Relayout() override {}
  void ShowPreview(const std::wstring&, int) override {}

  std::wstring DestinationText() override { return destination_; }
  bool MediaChecked() override { return media_; }
  void SetSaveOptions(std::wstring destination, bool media);

  std::wstring WorkingFolder() override { return workingFolder_; }
  void ClearWorkingFolder() override;

  int MessageBox(const std::wstring& text, int style, bool ownedByWorkbench) override;

 private:
  struct Row {
    std::wstring path;
    int mark = 0;
  };
  std::vector<Row> rows_;
  std::vector<SalvageEntry> scanRows_;
  std::wstring workingFolder_;
  bool ownsFolder_;
  std::wstring destination_;
  bool media_ = false;
  bool colourLog_;
  ProgressLine progress_;
};
