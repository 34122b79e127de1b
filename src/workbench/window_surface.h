#pragma once
// The window's job surface. No widget is ever touched by a worker thread: every call that touches one
// is carried out on the interface thread. Calls that only change what the window shows (log lines,
// progress, marks, states) are queued in order and handed over in batches, so a job of many thousand
// entries does not wait for the window once per entry; a call that returns something (a row's text, a
// message box's answer) first has everything queued before it carried out, then waits for its own
// result. What the user sees therefore comes in the order the job said it. Called on the interface
// thread, every call runs at once. The scan table is a plain vector that only the worker uses. The rows
// a job works on are read in one go when it counts them: while a job runs, rows can only be added after
// them (Select and Remove wait for its end), so the job asks the window once, not once per row.

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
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
  // The password dialog (see password_dialog.h), one per protected file, on the interface thread.
  bool AskPassword(const std::wstring& path, std::string& password) override;

  // Carries out every queued call and returns once they are done.
  void Flush();
  // A job's thread calls it as the job's last step: flushes, so the window is in its final state when the
  // job counts as ended, and forgets the rows read for that job.
  void JobEnded();
  // From now on a message box is answered as closed without being shown: the window is going away, and
  // no message of a job may outlive it.
  void Silence() { silenced_ = true; }

 private:
  // A queued call; calls with the same non-negative key that follow each other replace one another
  // (only the last position of a progress bar matters). Log lines are kept as text: lines of one colour
  // that follow each other are appended to the pane in one piece, which shows the same.
  struct PendingCall {
    std::function<void()> run;  // empty for log lines
    int key = -1;
    QString logText;
    Colour logColour = 0;
  };

  // Runs `call` on the interface thread, after everything queued, and returns its result.
  template <typename Call>
  auto OnGui(Call&& call) -> decltype(call());
  // Queues `call` behind the earlier ones without waiting; runs it at once on the interface thread.
  void Post(std::function<void()> call, int key = -1);
  // Queues the call, or hands `call` to `merge` to fold into the last queued call when it can.
  void Queue(PendingCall call, const std::function<bool(PendingCall& last, PendingCall& call)>& merge);
  // On the interface thread: carries out the queued calls.
  void Drain();

  // The file list's rows as the running job read them (the worker's own copy).
  struct FileRows {
    std::vector<std::wstring> texts;
    std::vector<int> marks;
  };
  bool OnWorker() const;
  bool Known(int row) const { return jobRows_ && row >= 0 && row < static_cast<int>(jobRows_->texts.size()); }

  WorkbenchView& view_;
  std::vector<SalvageEntry> scanRows_;
  std::optional<FileRows> jobRows_;
  // The row the running job asked for last (the worker's own): the file its messages are about.
  int currentRow_ = -1;
  std::mutex mutex_;
  std::vector<PendingCall> pending_;
  bool drainScheduled_ = false;
  std::atomic<bool> silenced_{false};
};
