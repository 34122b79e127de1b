#pragma once
// The window's job surface. A worker thread's every call that touches a widget is carried out on the
// interface thread, and the worker waits until it has finished; called on the interface thread, it runs
// at once. The scan table is a plain vector that only the worker uses, so it never crosses threads.

#include <QObject>
#include <QThread>
#include <vector>

#include "salvage/job_surface.h"

class WorkbenchView;

class WindowSurface : public WorkbenchSurface {
 public:
  explicit WindowSurface(WorkbenchView& view) : view_(view) {}

  int FileRowCount() override;
  std::wstring FileRowText(int row) override;
  int RepairedMark(int row) override;
  void SetRepairedMark(int row, int mark) override;
  void SetListReplace() override;

  void ClearScanTable() override { scanRows_.clear(); }
  void AppendScanRow(const SalvageEntry& entry) override { scanRows_.push_back(entry); }
  int ScanRowCount() override { return static_cast<int>(scanRows_.size()); }
  SalvageEntry ScanRowEntry(int row) override { return scanRows_.at(static_cast<std::size_t>(row)); }

  void SetLogText(const std::wstring& text) override;
  void AppendLogLine(const std::wstring& text, Colour colour) override;
  void SetProgressRange(ProgressBar bar, int lower, int upper) override;
  void SetProgressPosition(ProgressBar bar, int position) override;

  void ShowInstruction(const std::wstring& text, const std::vector<BoldSpan>& bold) override;
  void EnableFileCommands(bool on) override;
  void EnableSaveCommands(bool on) override;
  void SetSelectAllowed(bool on) override;
  void EnableStopButton(bool on) override;
  void ShowStopButton(bool on) override;
  void ShowProgressRows(bool on) override;
  void ShowTotalProgressRow(bool on) override;
  void Relayout() override;
  void ShowPreview(const std::wstring& picturePath, int message) override;

  std::wstring DestinationText() override;
  bool MediaChecked() override;
  std::wstring WorkingFolder() override;
  void ClearWorkingFolder() override;
  int MessageBox(const std::wstring& text, int style, bool ownedByWorkbench) override;

 private:
  // Runs `call` on the interface thread and returns its result.
  template <typename Call>
  auto OnGui(Call&& call) -> decltype(call());

  WorkbenchView& view_;
  std::vector<SalvageEntry> scanRows_;
};
