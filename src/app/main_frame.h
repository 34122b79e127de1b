#pragma once
// The program's one top-level window: menus, the toolbar of large buttons, the status bar, the logo at
// the top right and the workbench as its client. It owns the processing flag and decides whether and
// how the program may close.

#include <QMainWindow>
#include <functional>

#include "salvage/job_surface.h"
#include "workbench/workbench_host.h"

struct LockKeys;
class QAction;
class QFontMetrics;
class QLabel;
class QMenu;
class QSettings;
class QTimer;
class WorkbenchView;

// Menu command numbers.
namespace Command {
inline constexpr int kSelectFiles = 32773;
inline constexpr int kRemoveFiles = 32774;
inline constexpr int kRepairFiles = 32775;
inline constexpr int kBrowseFolder = 32802;
inline constexpr int kSaveFiles = 32804;
inline constexpr int kExit = 57665;
inline constexpr int kAbout = 32785;
inline constexpr int kSoftwareHelp = 32788;
inline constexpr int kVisitWebPage = 32805;
}  // namespace Command

inline const QString kFrameCaption = QStringLiteral("Odrevo - v1.0");
inline const QString kSettingsKey = QStringLiteral("Odrevov1.01");

// The settings store of the program: the per-user key "Odrevov1.01".
std::unique_ptr<QSettings> OpenSettings();

// Where the manual's first page is looked for: help/ beside the program (a build tree), then
// ../share/odrevo/help/ (an installed tree). The first that exists, or empty.
QString FindHelpIndex(const QString& programFolder);

// What the status bar's message pane shows for `text`: its lines joined into one, white space
// simplified, cut with an ellipsis to `width` pixels.
QString OneStatusLine(const QString& text, const QFontMetrics& metrics, int width);

class MainFrame : public QMainWindow, public MainFrameSurface, public WorkbenchHost {
  Q_OBJECT
 public:
  // `about` runs the About box; `showSplash` is false in tests that do not want the start-up picture.
  explicit MainFrame(std::function<void(QWidget*)> about, bool showSplash = true);
  ~MainFrame() override;

  WorkbenchView* View() const { return view_; }
  QAction* Action(int command) const;
  QLabel* MessagePane() const { return messagePane_; }
  QLabel* Logo() const { return logo_; }
  int Look() const { return look_; }
  void ApplyLook(int value);

  // Commands of the menus, toolbar and keys.
  void SelectFilesCommand();
  void SaveFilesCommand();
  void SoftwareHelp();
  void VisitWebPage();
  // Files another copy of the program was opened with: the frame comes to the front and lists them as
  // Select files would, as soon as selecting is possible (not during a job or while a dialog is open).
  // They wait while a job runs or a dialog is open and are then added after the rows already listed,
  // leaving every repair result in place.
  void ListHandedFiles(const QStringList& files);
  // False while the exit question is open or the frame is closing: files handed over then would be
  // lost, so the sender is told they were not taken.
  bool TakesHandedFiles() const { return !closing_; }

  // WorkbenchHost.
  MainFrameSurface& Frame() override { return *this; }
  void ShowStatusText(const QString& text) override;
  int ShowMessage(QWidget* owner, const QString& text, int style) override;
  void RequestClose() override { close(); }
  void AvailabilityChanged() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateLogo();
  void CreateMenus();
  void CreateToolbar();
  void CreateStatusBar();
  void ShowLockKeys(const LockKeys& keys);
  void CreateKeys();
  QAction* AddCommand(QMenu* menu, int command, const QString& text, const QString& prompt, std::function<void()> run);
  // A stopped job winds down after the processing flag is clear, still writing into the working folder:
  // the close waits for its end, serving events so the window stays responsive. False when another
  // close is already waiting.
  bool WaitForStoppedJob();
  void ClearWorkingFolderAtClose();
  void BringToFront();
  void ListHandedFilesWhenFree();

  std::function<void(QWidget*)> about_;
  QLabel* logo_ = nullptr;
  QLabel* messagePane_ = nullptr;
  WorkbenchView* view_ = nullptr;
  int look_ = 215;
  bool waitingForJob_ = false;
  bool closing_ = false;
  QHash<int, QAction*> actions_;
  QList<QLabel*> indicators_;  // CAP, NUM, SCRL
  QStringList handedFiles_;
  QTimer* handedFilesRetry_ = nullptr;
};
