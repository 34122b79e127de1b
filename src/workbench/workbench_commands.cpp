// The workbench's commands: select, remove, repair, save, browse, stop and exit, and the preview a row
// asks for. They run on the interface thread; a repair or save runs on the view's one worker.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QSet>

#include "repack/save_job.h"
#include "salvage/repair_job.h"
#include "salvage/working_folder.h"
#include "workbench/document_files.h"
#include "workbench/file_list.h"
#include "workbench/instruction_texts.h"
#include "workbench/job_runner.h"
#include "workbench/log_pane.h"
#include "workbench/picture_box.h"
#include "workbench/preview_search.h"
#include "workbench/prompt_edit.h"
#include "workbench/wide_qstring.h"
#include "workbench/window_surface.h"
#include "workbench/workbench_host.h"
#include "workbench/workbench_view.h"

// At start-up the dialog opens while the window manager may still be maximizing the frame, so the
// frame's own geometry is not yet the one the user will see: a maximized frame stands for its screen's
// work area.
void WorkbenchView::CentreOnFrame(QWidget* dialog) const {
  const QWidget* frame = window();
  const QScreen* screen = frame->screen();
  const QRect area =
      (frame->windowState() & Qt::WindowMaximized) && screen ? screen->availableGeometry() : frame->frameGeometry();
  dialog->adjustSize();
  QRect placed(QPoint(), dialog->frameSize());
  placed.moveCenter(area.center());
  dialog->move(placed.topLeft());
}

void WorkbenchView::SelectFiles() {
  if (!select_) return;
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("selectFilesDialog"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(SelectFilesNameFilters());
  dialog.setDefaultSuffix(QStringLiteral("odg"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  CentreOnFrame(&dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  // Qt's dialog hands back names whose bytes are not UTF-8 with U+FFFD in their place: each is looked
  // up again on disk, so the row holds a name that opens.
  QStringList names;
  for (const QString& name : dialog.selectedFiles()) names.append(RecoverUndecodedName(name));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  AddSelectedFiles(names);
  QApplication::restoreOverrideCursor();
}

void WorkbenchView::AddSelectedFiles(const QStringList& paths) {
  ClearWorkingFolder();
  if (listReplace_) {
    fileList_->clear();
    listReplace_ = 0;
  }
  logPane_->SetLogText(kListedLogText);
  if (paths.isEmpty()) return;
  ShowPreview(QString(), 1);
  QSet<QString> listed = ListedNames();
  for (const QString& path : paths) {
    if (listed.contains(path.toCaseFolded())) {
      host_.ShowMessage(nullptr, path.toHtmlEscaped() + QStringLiteral("already exist in the list."), 64);
      continue;
    }
    fileList_->AppendRow(path);
    listed.insert(path.toCaseFolded());
  }
  EnableFileCommands(true);
}

QSet<QString> WorkbenchView::ListedNames() const {
  QSet<QString> listed;
  for (int row = 0; row < fileList_->RowCount(); ++row) listed.insert(fileList_->RowText(row).toCaseFolded());
  return listed;
}

void WorkbenchView::AddHandedFiles(const QStringList& paths) {
  const bool wasEmpty = fileList_->RowCount() == 0;
  QSet<QString> listed = ListedNames();
  QStringList refused;
  QSet<QString> refusedOnce;  // a flood of one name is named once, without a search per name
  for (const QString& path : paths) {
    if (listed.contains(path.toCaseFolded())) {
      if (!refusedOnce.contains(path)) {
        refusedOnce.insert(path);
        refused.append(path);
      }
      continue;
    }
    fileList_->AppendRow(path);
    listed.insert(path.toCaseFolded());
  }
  // Rows handed to an empty list can be repaired at once, as if they had been selected.
  if (wasEmpty && fileList_->RowCount() > 0) {
    logPane_->SetLogText(kListedLogText);
    ShowPreview(QString(), 1);
    EnableFileCommands(true);
  }
  if (!refused.isEmpty()) host_.ShowMessage(nullptr, AlreadyListedText(refused), 64);
}

void WorkbenchView::RemoveFiles() {
  QList<int> selected = fileList_->SelectedRows();
  if (selected.isEmpty()) {
    host_.ShowMessage(nullptr, QStringLiteral("No file(s) selected to remove."), 64);
    return;
  }
  const std::wstring workingFolder = GetWorkingFolderPath();
  // Each folder goes by the row's position at the moment of its removal; the rows below move up, and
  // their folders move with them, so each keeps finding its results under its new position.
  while (!selected.isEmpty()) {
    const int row = selected.takeFirst();
    ShowPreview(QString(), 6);
    // Without a working folder (its parent was refused) there is no per-file folder to delete.
    if (!workingFolder.empty()) DisposeFolder(PerFileFolderPath(workingFolder, ToWide(fileList_->RowText(row)), row));
    delete fileList_->takeTopLevelItem(row);
    std::vector<std::wstring> rowTexts;
    for (int left = 0; left < fileList_->RowCount(); ++left) rowTexts.push_back(ToWide(fileList_->RowText(left)));
    RenumberPerFileFolders(workingFolder, rowTexts, row);
    for (int& later : selected) --later;
  }
  if (fileList_->RowCount() > 0) {
    ShowPreview(QString(), 3);
    return;
  }
  ClearWorkingFolder();
  destination_->SetText(QString(""));
  EnableSaveCommands(false);
  EnableFileCommands(false);
  ShowPreview(QString(), 0);
  logPane_->SetLogText(kStartLogText);
  const InstructionText emptied = EmptiedListInstruction();
  ShowInstruction(emptied.text, emptied.bold);
}

void WorkbenchView::StartJob(int (*job)(JobParams*)) {
  // The job counts as ended only once the window shows everything it said.
  jobRunner_->Start([job, params = &params_, surface = surface_.get()] {
    job(params);
    surface->JobEnded();
  });
}

void WorkbenchView::RepairFiles() {
  if (!fileCommands_ || jobRunner_->Running()) return;
  PrepareRepair(params_);
  StartJob(&RepairJob);
}

void WorkbenchView::SaveFiles() {
  if (!saveCommands_ || jobRunner_->Running()) return;
  if (!PrepareSave(params_)) return;
  StartJob(&SaveJob);
}

void WorkbenchView::BrowseFolder() {
  QFileDialog dialog(this, QStringLiteral("Select path to save repaired file(s)"));
  dialog.setObjectName(QStringLiteral("browseFolderDialog"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString folder = RecoverUndecodedName(dialog.selectedFiles().constFirst().trimmed());
  if (IsFolderOnDisk(folder)) destination_->SetText(folder);
}

void WorkbenchView::StopJob() {
  if (host_.ShowMessage(nullptr, QStringLiteral("Are you sure to stop the running process?"), 36) != 6) return;
  stopButton_->setEnabled(false);
  host_.Frame().SetProcessing(false);
}

void WorkbenchView::ExitApp() { host_.RequestClose(); }

bool WorkbenchView::JobRunning() const { return jobRunner_->Running(); }

void WorkbenchView::WaitForJob() { jobRunner_->WaitServingEvents(); }

int WorkbenchView::RequestPreview(int row) {
  const std::wstring workingFolder = GetWorkingFolderPath();
  if (row < 0) return 1;
  if (!IsFolderOnDisk(ToQString(workingFolder))) {
    ShowPreview(QString(), 5);
    return 0;
  }
  const QString folder = ToQString(PerFileFolderPath(workingFolder, ToWide(fileList_->RowText(row)), row));
  const QString fileName = fileList_->RowText(row).section(QLatin1Char('/'), -1);
  previewPane_->SetPictureDescription(QStringLiteral("thumbnail of ") + fileName);
  const QString thumbnail = folder + QStringLiteral("/Thumbnails/thumbnail.png");
  if (IsFileOnDisk(thumbnail)) {
    ShowPreview(thumbnail, 6);
    return 1;
  }
  const std::wstring picture = FindFirstPicture(ToWide(folder));
  if (picture.empty()) {
    ShowPreview(QString(), 4);
    return 0;
  }
  previewPane_->SetPictureDescription(QStringLiteral("first picture of ") + fileName);
  ShowPreview(ToQString(picture), 6);
  return 1;
}
