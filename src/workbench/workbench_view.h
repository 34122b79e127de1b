#pragma once
// The workbench: the whole client area of the main window. It creates every control, lays them out for
// each size, paints the header, body and footer, and carries the window's states (workbench_view.cpp).
// Its commands (select, remove, repair, save, browse, stop, exit) run on the interface thread
// (workbench_commands.cpp); files dropped on it are listed (workbench_drops.cpp). The repair and save jobs
// reach it only through its WindowSurface.

#include <QPixmap>
#include <QSet>
#include <QWidget>
#include <memory>

#include "salvage/job_surface.h"
#include "workbench/workbench_layout.h"

class QCheckBox;
class QDropEvent;
class QLabel;
class EstimatingProgressBar;
class FolderDisposal;
class QPushButton;
class QTextEdit;
class FileList;
class JobRunner;
class LogPane;
class PictureBox;
class PromptEdit;
class WindowSurface;
class WorkbenchHost;

// Control and command numbers of the workbench.
namespace Control {
inline constexpr int kFileList = 1;
inline constexpr int kSelectFiles = 2;
inline constexpr int kRemoveFiles = 3;
inline constexpr int kSaveFiles = 4;
inline constexpr int kLogPane = 5;
inline constexpr int kInstruction = 7;
inline constexpr int kDestinationField = 8;
inline constexpr int kLabel = 9;
inline constexpr int kBrowse = 10;
inline constexpr int kStop = 11;
inline constexpr int kExit = 12;
inline constexpr int kPreviewPane = 15;
inline constexpr int kMediaCheck = 16;
inline constexpr int kFileProgress = 18;
inline constexpr int kRepairFiles = 307;
inline constexpr int kTotalProgress = 57666;
}  // namespace Control

// The colour of the body between header and footer, RGB(252,230,154).
inline constexpr QRgb kBodyColour = 0xFFFCE69A;

// The log's text while no file is listed, and once files are listed.
inline const QString kStartLogText = QStringLiteral("Click Select files to select .odg file(s) to repair....");
inline const QString kListedLogText = QStringLiteral("Select .odg file(s) to Repair....");

class WorkbenchView : public QWidget {
  Q_OBJECT
 public:
  explicit WorkbenchView(WorkbenchHost& host, QWidget* parent = nullptr);
  ~WorkbenchView() override;

  // Commands.
  void SelectFiles();
  void RemoveFiles();
  void RepairFiles();
  void SaveFiles();
  void BrowseFolder();
  void StopJob();
  void ExitApp();
  // The tail of SelectFiles once names are chosen: also used for files named at start-up.
  void AddSelectedFiles(const QStringList& paths);
  // Files another copy of the program handed over: appended after the listed rows as a drop is, so
  // every repair result stays; names already listed are refused in one message that lists them.
  void AddHandedFiles(const QStringList& paths);
  // Answers the file list's preview request for `row`: 1 when a picture shows (or the row is negative).
  int RequestPreview(int row);
  // Waits, while serving the events the worker waits on, until no job thread is left.
  void WaitForJob();
  bool JobRunning() const;
  // Clears the working folder: when it exists, the preview lets go of its picture and the folder is moved
  // aside at once and deleted in the background (workbench_folders.cpp), the mouse pointer showing the
  // window busy until it is gone.
  void ClearWorkingFolder();
  // True while folders handed over for deleting are not gone yet.
  bool DeletingFolders() const;

  // Operations of the window's states.
  void EnableFileCommands(bool on);
  void EnableSaveCommands(bool on);
  void SetSelectAllowed(bool on);
  void ShowProgressRows(bool on);
  void ShowTotalProgressRow(bool on);
  void Relayout();
  void ShowInstruction(const std::wstring& text, const std::vector<BoldSpan>& bold);
  void ShowPreview(const QString& path, int message);

  // The availability flags that the frame's menus and toolbar follow.
  bool FileCommandsAllowed() const { return fileCommands_ != 0; }
  bool SaveCommandsAllowed() const { return saveCommands_ != 0; }
  bool SelectAllowed() const { return select_ != 0; }
  bool ListReplacePending() const { return listReplace_ != 0; }
  void SetListReplace() { listReplace_ = 1; }

  FileList* Files() const { return fileList_; }
  LogPane* Log() const { return logPane_; }
  PictureBox* Preview() const { return previewPane_; }
  PromptEdit* Destination() const { return destination_; }
  QPushButton* StopButton() const { return stopButton_; }
  QCheckBox* MediaCheck() const { return mediaCheck_; }
  EstimatingProgressBar* ProgressBarOf(ProgressBar bar) const;
  WindowSurface& Surface() const { return *surface_; }
  WorkbenchHost& Host() const { return host_; }
  ProgressRows VisibleProgressRows() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  QPushButton* MakeButton(int number, const QString& text, int picture, const QString& tooltip, const char* name);
  QLabel* MakeLabel(const QString& text, const QFont& font, const char* name);
  // Deletes `path` (a per-file or the working folder) as ClearWorkingFolder does.
  void DisposeFolder(const std::wstring& path);
  // What an earlier run moved aside but did not live to delete.
  void ClearLeftoversOfEarlierRuns();
  void ShowDeletingBusy();
  void WatchHover(QWidget* widget);
  void DescribeControls();
  // The destination field takes a dropped folder and refuses everything else.
  bool FilterDestinationDrag(QEvent* event);
  bool OverDestinationField(const QDropEvent* event) const;
  void CentreOnFrame(QWidget* dialog) const;
  void StartJob(int (*job)(JobParams*));
  // The rows' texts, case-folded, so a long list of names is not checked row by row for each name.
  QSet<QString> ListedNames() const;

  WorkbenchHost& host_;
  QFont fieldFont_;
  QFont headingFont_;
  QPixmap headerBand_, headerFiller_, footerBand_, footerHelp_, watermark_;
  int fileCommands_ = 0;
  int saveCommands_ = 0;
  int select_ = 0;
  int listReplace_ = 0;

  FileList* fileList_ = nullptr;
  QPushButton* selectButton_ = nullptr;
  QPushButton* removeButton_ = nullptr;
  QPushButton* repairButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QLabel* destinationLabel_ = nullptr;
  PictureBox* previewPane_ = nullptr;
  LogPane* logPane_ = nullptr;
  QTextEdit* instruction_ = nullptr;
  PromptEdit* destination_ = nullptr;
  QPushButton* browseButton_ = nullptr;
  QLabel* previewLabel_ = nullptr;
  QCheckBox* mediaCheck_ = nullptr;
  QLabel* fileProgressLabel_ = nullptr;
  QLabel* totalProgressLabel_ = nullptr;
  EstimatingProgressBar* fileProgressBar_ = nullptr;
  EstimatingProgressBar* totalProgressBar_ = nullptr;

  std::unique_ptr<WindowSurface> surface_;
  std::unique_ptr<JobRunner> jobRunner_;
  std::unique_ptr<FolderDisposal> disposal_;
  bool busyPointerShown_ = false;
  JobParams params_;
};
