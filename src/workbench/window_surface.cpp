#include "workbench/window_surface.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <type_traits>

#include "salvage/shown_text.h"
#include "salvage/working_folder.h"
#include "workbench/estimating_progress_bar.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/password_dialog.h"
#include "workbench/prompt_edit.h"
#include "workbench/wide_qstring.h"
#include "workbench/workbench_host.h"
#include "workbench/workbench_view.h"

namespace {
// How long queued calls gather before the window carries them out: ten times a second looks live for
// progress and log, and the window works in a few large batches instead of one call at a time (on a busy
// machine its work otherwise takes the processor from the job).
constexpr int kBatchMilliseconds = 100;
// A job that runs far ahead of the window waits for it once this many calls are queued, so the queue
// (and the memory it holds) stays bounded.
constexpr std::size_t kMostPending = 4096;
}  // namespace

template <typename Call>
auto WindowSurface::OnGui(Call&& call) -> decltype(call()) {
  using Result = decltype(call());
  if (QThread::currentThread() == view_.thread()) {
    Drain();
    return call();
  }
  auto inOrder = [this, &call] {
    Drain();
    return call();
  };
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(&view_, inOrder, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(&view_, inOrder, Qt::BlockingQueuedConnection, &result);
    return result;
  }
}

void WindowSurface::Post(std::function<void()> call, int key) {
  if (!OnWorker()) {
    Drain();
    call();
    return;
  }
  Queue({std::move(call), key, {}, 0}, [](PendingCall& last, PendingCall& next) {
    if (next.key < 0 || last.key != next.key) return false;
    last.run = std::move(next.run);
    return true;
  });
}

void WindowSurface::Queue(PendingCall call, const std::function<bool(PendingCall& last, PendingCall& call)>& merge) {
  bool schedule = false;
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty() || !merge(pending_.back(), call)) pending_.push_back(std::move(call));
    schedule = !drainScheduled_;
    drainScheduled_ = true;
    full = pending_.size() >= kMostPending;
  }
  if (schedule) {
    QMetaObject::invokeMethod(
        &view_, [this] { QTimer::singleShot(kBatchMilliseconds, &view_, [this] { Drain(); }); }, Qt::QueuedConnection);
  }
  if (full) Flush();
}

void WindowSurface::Drain() {
  std::vector<PendingCall> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(pending_);
    drainScheduled_ = false;
  }
  for (PendingCall& call : batch) {
    if (call.run)
      call.run();
    else
      view_.Log()->AppendLogLine(call.logText, call.logColour);
  }
}

bool WindowSurface::OnWorker() const { return QThread::currentThread() != view_.thread(); }

void WindowSurface::Flush() {
  OnGui([] {});
}

void WindowSurface::JobEnded() {
  Flush();
  jobRows_.reset();
  currentRow_ = -1;
}

int WindowSurface::FileRowCount() {
  if (!OnWorker()) return view_.Files()->RowCount();
  currentRow_ = -1;
  jobRows_ = OnGui([this] {
    FileRows rows;
    for (int row = 0; row < view_.Files()->RowCount(); ++row) {
      rows.texts.push_back(ToWide(view_.Files()->RowText(row)));
      rows.marks.push_back(view_.Files()->RepairedMark(row));
    }
    return rows;
  });
  return static_cast<int>(jobRows_->texts.size());
}

std::wstring WindowSurface::FileRowText(int row) {
  if (OnWorker()) currentRow_ = row;  // a job asks for a row's path before it handles the row
  if (OnWorker() && Known(row)) return jobRows_->texts[static_cast<std::size_t>(row)];
  return OnGui([this, row] { return ToWide(view_.Files()->RowText(row)); });
}

int WindowSurface::RepairedMark(int row) {
  if (OnWorker() && Known(row)) return jobRows_->marks[static_cast<std::size_t>(row)];
  return OnGui([this, row] { return view_.Files()->RepairedMark(row); });
}

void WindowSurface::SetRepairedMark(int row, int mark) {
  if (OnWorker() && Known(row)) jobRows_->marks[static_cast<std::size_t>(row)] = mark;
  Post([this, row, mark] { view_.Files()->SetRepairedMark(row, mark); });
}

void WindowSurface::SetListReplace() {
  Post([this] { view_.SetListReplace(); });
}

void WindowSurface::SetLogText(const std::wstring& text) {
  Post([this, text = ToQString(text)] { view_.Log()->SetLogText(text); });
}

void WindowSurface::AppendLogLine(const std::wstring& text, Colour colour) {
  // Names from a damaged file may carry control characters; the log shows them as escapes.
  QString shown = ToQString(ShownLogLine(text));
  if (!OnWorker()) {
    Drain();
    view_.Log()->AppendLogLine(shown, colour);
    return;
  }
  Queue({{}, -1, std::move(shown), colour}, [](PendingCall& last, PendingCall& next) {
    if (last.run || last.logColour != next.logColour) return false;
    last.logText += next.logText;
    return true;
  });
}

void WindowSurface::SetProgressRange(ProgressBar bar, int lower, int upper) {
  Post([this, bar, lower, upper] { view_.ProgressBarOf(bar)->SetRange(lower, upper); });
}

void WindowSurface::SetProgressPosition(ProgressBar bar, int position) {
  Post([this, bar, position] { view_.ProgressBarOf(bar)->SetPosition(position); }, static_cast<int>(bar));
}

void WindowSurface::ShowInstruction(const std::wstring& text, const std::vector<BoldSpan>& bold) {
  Post([this, text, bold] { view_.ShowInstruction(text, bold); });
}

void WindowSurface::EnableFileCommands(bool on) {
  Post([this, on] { view_.EnableFileCommands(on); });
}

void WindowSurface::EnableSaveCommands(bool on) {
  Post([this, on] { view_.EnableSaveCommands(on); });
}

void WindowSurface::SetSelectAllowed(bool on) {
  Post([this, on] { view_.SetSelectAllowed(on); });
}

void WindowSurface::EnableStopButton(bool on) {
  Post([this, on] { view_.StopButton()->setEnabled(on); });
}

void WindowSurface::ShowStopButton(bool on) {
  Post([this, on] { view_.StopButton()->setVisible(on); });
}

void WindowSurface::ShowProgressRows(bool on) {
  Post([this, on] { view_.ShowProgressRows(on); });
}

void WindowSurface::ShowTotalProgressRow(bool on) {
  Post([this, on] { view_.ShowTotalProgressRow(on); });
}

void WindowSurface::Relayout() {
  Post([this] { view_.Relayout(); });
}

void WindowSurface::ShowPreview(const std::wstring& picturePath, int message) {
  Post([this, path = ToQString(picturePath), message] { view_.ShowPreview(path, message); });
}

std::wstring WindowSurface::DestinationText() {
  return OnGui([this] { return ToWide(view_.Destination()->Text()); });
}

bool WindowSurface::MediaChecked() {
  return OnGui([this] { return view_.MediaCheck()->isChecked(); });
}

std::wstring WindowSurface::WorkingFolder() { return GetWorkingFolderPath(); }

void WindowSurface::ClearWorkingFolder() {
  // Moving the folder aside is one rename; the deleting happens on the view's disposal thread.
  OnGui([this] { view_.ClearWorkingFolder(); });
}

bool WindowSurface::AskPassword(const std::wstring& path, std::string& password) {
  return OnGui([this, &path, &password] {
    if (silenced_) return false;
    return AskPasswordInDialog(&view_, ToQString(path), password);
  });
}

int WindowSurface::MessageBox(const std::wstring& text, int style, bool ownedByWorkbench) {
  // A failure raised while a job handles a file names that file: the system's words alone ("No such
  // file or directory") do not say which of the listed files they are about. The closing message of a
  // job (owned by the workbench) is about the whole list.
  QString shown = ToQString(text);
  if (OnWorker() && !ownedByWorkbench && Known(currentRow_)) {
    shown = ToQString(jobRows_->texts[static_cast<std::size_t>(currentRow_)]).toHtmlEscaped() + QStringLiteral(": ") + shown;
  }
  return OnGui([this, &shown, style, ownedByWorkbench] {
    if (silenced_) return 0;
    return view_.Host().ShowMessage(ownedByWorkbench ? &view_ : nullptr, shown, style);
  });
}
