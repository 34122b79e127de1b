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

  // The names messages use for the rows: the files as the command line gave them.
  void SetShownNames(std::vector<std::wstring> names);
  // With --json the log goes nowhere; what went wrong with a row is kept for its report instead.
  void SetQuietLog(bool quiet) { quietLog_ = quiet; }
  // While on (the repair), a message names the file being handled; the save's messages are about the
  // destination and the whole job, so it is turned off after the repair.
  void SetMessagesNameTheFile(bool on) { messagesNameTheFile_ = on; }
  // The last message or "could not be ..." reason seen while the row was handled; empty when none.
  std::wstring RowTrouble(int row) const;

  // One file of a batch (-r, -j): its lines are held, to be written with the file's report in the
  // order of the command line, and what belongs to the whole run is left out: no progress line, no
  // job's closing lines (its completion line and the closing rule) and no closing message.
  void SetBatchFile(bool on) { batchFile_ = on; }
  struct HeldOutput {
    std::string out, err;  // for stdout and stderr, ready to write
  };
  HeldOutput TakeHeldOutput() { return std::move(held_); }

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
  bool AskPassword(const std::wstring& path, std::string& password) override;

 private:
  struct Row {
    std::wstring path;
    std::wstring shown;
    std::wstring trouble;
    int mark = 0;
  };
  Row* CurrentRow();
  void NoteTrouble(const std::wstring& text);
  void WriteLog(const std::string& line, bool closingRule);
  void WriteMessage(const std::string& line);

  std::vector<Row> rows_;
  std::vector<SalvageEntry> scanRows_;
  std::wstring workingFolder_;
  bool ownsFolder_;
  std::wstring destination_;
  bool media_ = false;
  int currentRow_ = -1;
  bool quietLog_ = false;
  bool messagesNameTheFile_ = true;
  bool colourLog_;
  bool batchFile_ = false;
  HeldOutput held_;
  std::size_t lastHeldLine_ = 0;  // where the last held log line begins in held_.out
  ProgressLine progress_;
};
