// The view's working folder: clearing it and deleting per-file folders without making the window wait.
// A folder is moved aside in one rename and deleted by the folder disposal's own thread; meanwhile the
// mouse pointer shows the window busy (it stays usable), and the folder's name is free at once, so a
// command that needs the folder never waits for the deleting.

#include <sys/stat.h>

#include <QApplication>

#include "archive/wide_text.h"
#include "salvage/folder_disposal.h"
#include "salvage/working_folder.h"
#include "workbench/workbench_view.h"

namespace {
// The trash place: the private temporary folder, on the working folder's file system. Empty when it is
// refused (then a folder is deleted where it is).
std::wstring TrashPlace() {
  std::wstring place, ignored;
  return PrivateTempFolder(place, ignored) ? place : std::wstring();
}
}  // namespace

void WorkbenchView::ClearWorkingFolder() {
  const std::wstring folder = GetWorkingFolderPath();
  struct stat info {};
  if (folder.empty() || ::lstat(ToFsPath(folder).c_str(), &info) != 0) return;
  ShowPreview(QString(), kPreviewRelease);
  DisposeFolder(folder);
}

void WorkbenchView::ClearLeftoversOfEarlierRuns() { disposal_->DisposeLeftovers(TrashPlace()); }

void WorkbenchView::DisposeFolder(const std::wstring& path) { disposal_->Dispose(path, TrashPlace()); }

bool WorkbenchView::DeletingFolders() const { return disposal_->Busy(); }

void WorkbenchView::ShowDeletingBusy() {
  const bool busy = disposal_->Busy();
  if (busy == busyPointerShown_) return;
  busyPointerShown_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
}
