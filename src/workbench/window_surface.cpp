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
#include "workbench/prompt_edit.h"
#include "workbench/wide_qstring.h"
#include "workbench/workbench_host.h"
#include "workbench/workbench_view.h"

namespace {
// How long queued calls gather before the window carries them out: short enough that progress and log
// look live, long enough that the window works in a few large batches instead of one call at a time.
constexpr int kBatchMilliseconds = 20;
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
  if (QThread::currentThread() == view_.thread()) {
    Drain();
    call();
    return;
  }
  bool schedule = false;
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (key >= 0 && !pending_.empty() && pending_.back().key == key)
      pending_.back().run = std::move(call);
    else
      pending_.push_back({std::move(call), key});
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
  for (PendingCall& call : batch) call.run();
}

void WindowSurface::Flush() {
  OnGui([] {});
}

int WindowSurface::FileRowCount() {
  return OnGui([this] { return view_.Files()->RowCount(); });
}

std::wstring WindowSurface::FileRowText(int row) {
  return OnGui([this, row] { return ToWide(view_.Files()->RowText(row)); });
}

int WindowSurface::RepairedMark(int row) {
  return OnGui([this, row] { return view_.Files()->RepairedMark(row); });
}

void WindowSurface::SetRepairedMark(int row, int mark) {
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
  Post([this, text = ToQString(ShownLogLine(text)), colour] { view_.Log()->AppendLogLine(text, colour); });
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

int WindowSurface::MessageBox(const std::wstring& text, int style, bool ownedByWorkbench) {
  return OnGui([this, &text, style, ownedByWorkbench] {
    if (silenced_) return 0;
    return view_.Host().ShowMessage(ownedByWorkbench ? &view_ : nullptr, ToQString(text), style);
  });
}
