#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <utility>

#include "app/application_look.h"
#include "app/html_message_box.h"
#include "app/lock_key_indicators.h"
#include "app/shell_open.h"
#include "app/splash_screen.h"
#include "odrevo_config.h"
#include "salvage/working_folder.h"
#include "workbench/picture_resources.h"
#include "workbench/window_surface.h"
#include "workbench/workbench_view.h"

namespace {
const QString kProductName = QStringLiteral("Odrevo");
constexpr int kMessagePaneWidth = 500;
constexpr int kToolbarPicture = 48;

// The toolbar's seven pictures, in the order of picture 338.
constexpr int kToolbarOrder[] = {Command::kSelectFiles, Command::kRemoveFiles, Command::kRepairFiles,
                                 Command::kBrowseFolder, Command::kSaveFiles,   Command::kSoftwareHelp,
                                 Command::kAbout};

// A command prompt: the status-bar text before the line break, the tooltip after it.
struct Prompt {
  QString status;
  QString tip;
};
Prompt SplitPrompt(const QString& prompt) {
  const int newline = prompt.indexOf(QLatin1Char('\n'));
  return {prompt.left(newline), prompt.mid(newline + 1)};
}
}  // namespace

std::unique_ptr<QSettings> OpenSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kProductName, kSettingsKey);
}

QString FindHelpIndex(const QString& programFolder) {
  for (const QString& relative : {QStringLiteral("help/index.html"), QStringLiteral("../share/odrevo/help/index.html")}) {
    const QString path = QDir(programFolder).absoluteFilePath(relative);
    if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
  }
  return {};
}

MainFrame::MainFrame(std::function<void(QWidget*)> about, bool showSplash) : about_(std::move(about)) {
  setObjectName(QStringLiteral("mainFrame"));
  CreateLogo();
  if (showSplash) {
    auto* splash = new SplashScreen();
    splash->Create(this, QString(), 2000, 15);
    splash->SetBitmap(Picture::kSplash, 255, 0, 255);
    splash->Show();
  }
  ApplyLook(OpenSettings()->value(QStringLiteral("ApplicationLook"), kDefaultLook).toInt());
  setWindowTitle(kFrameCaption);
  setWindowIcon(QIcon(LoadPicture(Picture::kAppIcon)));
  setMinimumSize(650, 450);
  setContextMenuPolicy(Qt::PreventContextMenu);  // the bars cannot be hidden

  view_ = new WorkbenchView(*this, this);
  setCentralWidget(view_);
  CreateMenus();
  CreateToolbar();
  CreateStatusBar();
  CreateKeys();
  AvailabilityChanged();
  logo_->raise();
  handedFilesRetry_ = new QTimer(this);
  handedFilesRetry_->setSingleShot(true);
  handedFilesRetry_->setInterval(200);
  connect(handedFilesRetry_, &QTimer::timeout, this, &MainFrame::ListHandedFilesWhenFree);
}

MainFrame::~MainFrame() {
  // A job still running ends at its next check; the view goes while this frame is still whole.
  SetProcessing(false);
  delete view_;
  view_ = nullptr;
}

void MainFrame::CreateLogo() {
  logo_ = new QLabel(this);
  logo_->setObjectName(QStringLiteral("logoLabel"));
  logo_->setAccessibleName(kProductName);
  logo_->setPixmap(LoadPicture(Picture::kLogo));
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setCursor(Qt::PointingHandCursor);
  logo_->setToolTip(QStringLiteral(ODREVO_HOME_PAGE));
  logo_->setMouseTracking(true);
  logo_->installEventFilter(this);
}

QAction* MainFrame::AddCommand(QMenu* menu, int command, const QString& text, const QString& prompt,
                               std::function<void()> run) {
  auto* action = new QAction(text, this);
  action->setObjectName(QStringLiteral("command%1").arg(command));
  action->setData(command);
  if (!prompt.isEmpty()) {
    const Prompt parts = SplitPrompt(prompt);
    action->setStatusTip(parts.status);
    action->setToolTip(parts.tip);
    action->setIconText(parts.tip);  // a toolbar button never shows the menu's key hint
  }
  connect(action, &QAction::triggered, this, std::move(run));
  menu->addAction(action);
  actions_.insert(command, action);
  return action;
}

void MainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  AddCommand(file, Command::kSelectFiles, QStringLiteral("&Select File(s)"),
             QStringLiteral("Select corrupt .odg file(s)\nSelect file(s)"), [this] { SelectFilesCommand(); });
  file->addSeparator();
  AddCommand(file, Command::kRemoveFiles, QStringLiteral("&Remove File(s)"),
             QStringLiteral("Remove .odg file(s) from the list\nRemove file(s)"), [this] { view_->RemoveFiles(); });
  AddCommand(file, Command::kRepairFiles, QStringLiteral("&Repair File(s)"),
             QStringLiteral("Repair corrupt .odg file(s)\nRepair file(s)"), [this] { view_->RepairFiles(); });
  file->addSeparator();
  AddCommand(file, Command::kBrowseFolder, QStringLiteral("Browse folder"),
             QStringLiteral("Browse destination path to save repaired .odg file(s)\nBrowse folder"),
             [this] { view_->BrowseFolder(); });
  AddCommand(file, Command::kSaveFiles, QStringLiteral("Save file(s)"),
             QStringLiteral("Save repaired .odg file(s)\nSave file(s)"), [this] { SaveFilesCommand(); });
  file->addSeparator();
  AddCommand(file, Command::kExit, QStringLiteral("E&xit"),
             QStringLiteral("Quit the application; prompts to save documents\nExit"), [this] { close(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  // About and Help run from a queued call: pressed through a screen reader's action, the action's call
  // returns at once instead of waiting for what they open.
  AddCommand(help, Command::kAbout, QStringLiteral("&About Odrevo"), QStringLiteral("About Odrevo\nAbout"),
             [this] { QTimer::singleShot(0, this, [this] { if (about_) about_(this); }); });
  help->addSeparator();
  AddCommand(help, Command::kSoftwareHelp, QStringLiteral("Software Help"), QStringLiteral("Help for Odrevo\nHelp"),
             [this] { QTimer::singleShot(0, this, [this] { SoftwareHelp(); }); });
  AddCommand(help, Command::kVisitWebPage, QStringLiteral("Visit Software WebPage"), QString(),
             [this] { VisitWebPage(); });
}

void MainFrame::CreateToolbar() {
  QToolBar* toolbar = addToolBar(QStringLiteral("Standard"));
  toolbar->setObjectName(QStringLiteral("standardToolbar"));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setIconSize(QSize(kToolbarPicture, kToolbarPicture));
  const QPixmap strip = LoadPicture(Picture::kToolbar);
  int index = 0;
  for (int command : kToolbarOrder) {
    QAction* action = actions_.value(command);
    if (!strip.isNull()) {
      action->setIcon(QIcon(strip.copy(index * kToolbarPicture, 0, kToolbarPicture, kToolbarPicture)));
    }
    toolbar->addAction(action);
    ++index;
  }
  // The toolbar's overflow button (shown when the window is too narrow for all seven) is named for
  // screen readers like every other button.
  if (auto* more = toolbar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"))) {
    more->setAccessibleName(QStringLiteral("More commands"));
  }
  // Menu items keep their texts only; the pictures belong to the toolbar.
  for (QAction* action : actions_) action->setIconVisibleInMenu(false);
}

void MainFrame::CreateStatusBar() {
  messagePane_ = new QLabel(kProductName, this);
  messagePane_->setObjectName(QStringLiteral("messagePane"));
  messagePane_->setFixedWidth(kMessagePaneWidth);
  statusBar()->addWidget(messagePane_);
  // The lock keys' panes show the keys' states where the platform tells them; elsewhere they are hidden,
  // since a pane that never changes says nothing true.
  const std::optional<LockKeys> keys = ReadLockKeys();
  for (const QString& key : {QStringLiteral("CAP"), QStringLiteral("NUM"), QStringLiteral("SCRL")}) {
    auto* indicator = new QLabel(key, this);
    indicator->setObjectName(QStringLiteral("indicator") + key);
    indicator->setEnabled(false);
    indicator->setAccessibleName(key + QStringLiteral(" off"));
    indicator->setVisible(keys.has_value());
    statusBar()->addPermanentWidget(indicator);
    indicators_.append(indicator);
  }
  if (!keys) return;
  ShowLockKeys(*keys);
  // The X server sends no event when a light changes, so the lights are read a few times a second.
  auto* poll = new QTimer(this);
  poll->setObjectName(QStringLiteral("lockKeyPoll"));
  connect(poll, &QTimer::timeout, this, [this] {
    if (const std::optional<LockKeys> now = ReadLockKeys()) ShowLockKeys(*now);
  });
  poll->start(300);
}

void MainFrame::ShowLockKeys(const LockKeys& keys) {
  const bool on[] = {keys.caps, keys.num, keys.scroll};
  for (int i = 0; i < indicators_.size(); ++i) {
    if (indicators_.at(i)->isEnabled() == on[i]) continue;
    indicators_.at(i)->setEnabled(on[i]);
    indicators_.at(i)->setAccessibleName(indicators_.at(i)->text() + (on[i] ? QStringLiteral(" on") : QStringLiteral(" off")));
  }
}

void MainFrame::CreateKeys() {
  // Ctrl+N and Ctrl+O select files, Ctrl+S saves. The menu items' texts are their words only: the key
  // hints they once carried ("Ctrl+O" beside Remove) named keys that run other commands, and a screen
  // reader read them as part of the item's name.
  // F1 and Ctrl+Q are the desktop's keys for help and for quitting; quitting goes through the close
  // handling like every other way out.
  const auto bind = [this](const QKeySequence& keys, std::function<void()> run, const char* name) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setObjectName(QLatin1String(name));
    connect(shortcut, &QShortcut::activated, this, std::move(run));
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { SelectFilesCommand(); }, "newShortcut");
  bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { SelectFilesCommand(); }, "openShortcut");
  bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveFilesCommand(); }, "saveShortcut");
  bind(QKeySequence(Qt::Key_F1), [this] { SoftwareHelp(); }, "helpShortcut");
  bind(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); }, "quitShortcut");
}

QAction* MainFrame::Action(int command) const { return actions_.value(command); }

void MainFrame::AvailabilityChanged() {
  if (!view_ || actions_.isEmpty()) return;
  actions_.value(Command::kSelectFiles)->setEnabled(view_->SelectAllowed());
  actions_.value(Command::kRemoveFiles)->setEnabled(view_->FileCommandsAllowed());
  actions_.value(Command::kRepairFiles)->setEnabled(view_->FileCommandsAllowed());
  actions_.value(Command::kBrowseFolder)->setEnabled(view_->SaveCommandsAllowed());
  actions_.value(Command::kSaveFiles)->setEnabled(view_->SaveCommandsAllowed());
}

void MainFrame::SelectFilesCommand() {
  if (view_ && view_->SelectAllowed()) view_->SelectFiles();
}

void MainFrame::SaveFilesCommand() {
  if (view_ && view_->SaveCommandsAllowed()) view_->SaveFiles();
}

void MainFrame::SoftwareHelp() {
  const QString index = FindHelpIndex(QCoreApplication::applicationDirPath());
  if (index.isEmpty()) {
    ShowMessage(nullptr, QStringLiteral("Odrevo help file not found, please re-install the software. "),
                kMessageInformation);
    return;
  }
  OpenThroughShell(index);
}

void MainFrame::VisitWebPage() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  OpenThroughShell(QStringLiteral(ODREVO_PRODUCT_PAGE));
  QApplication::restoreOverrideCursor();
}

void MainFrame::ListHandedFiles(const QStringList& files) {
  handedFiles_.append(files);
  BringToFront();
  ListHandedFilesWhenFree();
}

void MainFrame::BringToFront() {
  if (isMinimized()) showMaximized();
  raise();
  activateWindow();
}

void MainFrame::ListHandedFilesWhenFree() {
  if (handedFiles_.isEmpty() || !view_) return;
  if (!view_->SelectAllowed() || view_->JobRunning() || QApplication::activeModalWidget()) {
    handedFilesRetry_->start();
    return;
  }
  view_->AddHandedFiles(std::exchange(handedFiles_, {}));
}

void MainFrame::ApplyLook(int value) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  look_ = value;
  InstallLook(LookFor(value));
  OpenSettings()->setValue(QStringLiteral("ApplicationLook"), value);
  update();
  QApplication::restoreOverrideCursor();
}

QString OneStatusLine(const QString& text, const QFontMetrics& metrics, int width) {
  QString line = text;
  for (const QChar breaker : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)}) {
    line.replace(breaker, QLatin1Char(' '));
  }
  return metrics.elidedText(line.simplified(), Qt::ElideRight, width);
}

void MainFrame::ShowStatusText(const QString& text) {
  // The pane holds one line: a control whose text runs over several (the log, the instructions) would
  // otherwise grow the status bar and shift the whole workbench up.
  if (messagePane_) messagePane_->setText(OneStatusLine(text, messagePane_->fontMetrics(), messagePane_->width()));
}

int MainFrame::ShowMessage(QWidget* owner, const QString& text, int style) {
  return HtmlMessageBox(owner, text, kProductName, style);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (isMinimized()) showMaximized();
  if (IsProcessing()) {
    ShowMessage(nullptr, QStringLiteral("Please stop the running process before closing the application."),
                kMessageInformation);
    event->ignore();
    return;
  }
  if (!WaitForStoppedJob()) {
    event->ignore();
    return;
  }
  // Files handed over before this close are listed first, so the question is asked over everything
  // that was taken; while it is open, new ones are turned away.
  ListHandedFilesWhenFree();
  closing_ = true;
  if (ShowMessage(nullptr, QStringLiteral("Do you really want to exit?"), kMessageQuestion) != kMessageResultYes) {
    closing_ = false;
    event->ignore();
    return;
  }
  ClearWorkingFolderAtClose();
  event->accept();
}

bool MainFrame::WaitForStoppedJob() {
  if (!view_ || !view_->JobRunning()) return true;
  // A close asked for again while this one waits adds nothing.
  if (waitingForJob_) return false;
  waitingForJob_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  view_->WaitForJob();
  QApplication::restoreOverrideCursor();
  waitingForJob_ = false;
  return true;
}

void MainFrame::ClearWorkingFolderAtClose() {
  if (view_) view_->ClearWorkingFolder();
}

void MainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (logo_) logo_->setGeometry(width() - 250, 28, 245, 50);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == logo_) {
    if (event->type() == QEvent::MouseMove) ShowStatusText(kProductName);
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      OpenThroughShell(QStringLiteral(ODREVO_HOME_PAGE));
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
