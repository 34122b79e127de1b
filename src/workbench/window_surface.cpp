#include "workbench/window_surface.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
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

template <typename Call>
auto WindowSurface::OnGui(Call&& call) -> decltype(call()) {
  using Result = decltype(call());
  if (QThread::currentThread() == view_.thread()) return call();
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(&view_, std::forward<Call>(call), Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(&view_, std::forward<Call>(call), Qt::BlockingQueuedConnection, &result);
    return result;
  }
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
  OnGui([this, row, mark] { view_.Files()->SetRepairedMark(row, mark); });
}

void WindowSurface::SetListReplace() {
  OnGui([this] { view_.SetListReplace(); });
}

void WindowSurface::SetLogText(const std::wstring& text) {
  OnGui([this, &text] { view_.Log()->SetLogText(ToQString(text)); });
}

void WindowSurface::AppendLogLine(const std::wstring& text, Colour colour) {
  // Names from a damaged file may carry control characters; the log shows them as escapes.
  const std::wstring shown = ShownLogLine(text);
  OnGui([this, &shown, colour] { view_.Log()->AppendLogLine(ToQString(shown), colour); });
}

void WindowSurface::SetProgressRange(ProgressBar bar, int lower, int upper) {
  OnGui([this, bar, lower, upper] { view_.ProgressBarOf(bar)->SetRange(lower, upper); });
}

void WindowSurface::SetProgressPosition(ProgressBar bar, int position) {
  OnGui([this, bar, position] { view_.ProgressBarOf(bar)->SetPosition(position); });
}

void WindowSurface::ShowInstruction(const std::wstring& text, const std::vector<BoldSpan>& bold) {
  OnGui([this, &text, &bold] { view_.ShowInstruction(text, bold); });
}

void WindowSurface::EnableFileCommands(bool on) {
  OnGui([this, on] { view_.EnableFileCommands(on); });
}

void WindowSurface::EnableSaveCommands(bool on) {
  OnGui([this, on] { view_.EnableSaveCommands(on); });
}

void WindowSurface::SetSelectAllowed(bool on) {
  OnGui([this, on] { view_.SetSelectAllowed(on); });
}

void WindowSurface::EnableStopButton(bool on) {
  OnGui([this, on] { view_.StopButton()->setEnabled(on); });
}

void WindowSurface::ShowStopButton(bool on) {
  OnGui([this, on] { view_.StopButton()->setVisible(on); });
}

void WindowSurface::ShowProgressRows(bool on) {
  OnGui([this, on] { view_.ShowProgressRows(on); });
}

void WindowSurface::ShowTotalProgressRow(bool on) {
  OnGui([this, on] { view_.ShowTotalProgressRow(on); });
}

void WindowSurface::Relayout() {
  OnGui([this] { view_.Relayout(); });
}

void WindowSurface::ShowPreview(const std::wstring& picturePath, int message) {
  OnGui([this, &picturePath, message] { view_.ShowPreview(ToQString(picturePath), message); });
}

std::wstring WindowSurface::DestinationText() {
  return OnGui([this] { return ToWide(view_.Destination()->Text()); });
}

bool WindowSurface::MediaChecked() {
  return OnGui([this] { return view_.MediaCheck()->isChecked(); });
}

std::wstring WindowSurface::WorkingFolder() { return GetWorkingFolderPath(); }

void WindowSurface::ClearWorkingFolder() {
  // Runs on the calling thread: only the preview's release goes to the window, not the deleting.
  ::ClearWorkingFolder(*this, GetWorkingFolderPath());
}

int WindowSurface::MessageBox(const std::wstring& text, int style, bool ownedByWorkbench) {
  return OnGui([this, &text, style, ownedByWorkbench] {
    return view_.Host().ShowMessage(ownedByWorkbench ? &view_ : nullptr, ToQString(text), style);
  });
}
