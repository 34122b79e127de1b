#include "app/odrevo_application.h"

#include <QFileInfo>
#include <QFont>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "app/about_dialog.h"
#include "app/file_handoff.h"
#include "app/html_message_box.h"
#include "app/instance_guard.h"
#include "app/main_frame.h"
#include "package/document_type.h"
#include "workbench/picture_resources.h"
#include "workbench/workbench_view.h"

namespace {
// The faces the window's pixel layout was made for, on the metric-compatible fonts Linux has.
void MapWindowsFaces() {
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
  QFont::insertSubstitution(QStringLiteral("MS Shell Dlg"), QStringLiteral("Liberation Sans"));
}
}  // namespace

QStringList DocumentArguments(const QStringList& arguments) {
  QStringList drawings;
  for (const QString& argument : arguments) {
    if (HasOpenDocumentExtension(argument.toStdString())) {
      drawings.append(QFileInfo(argument).absoluteFilePath());
    } else {
      std::fprintf(stderr, "odrevo: %s: not an OpenDocument file, ignored\n", argument.toLocal8Bit().constData());
    }
  }
  return drawings;
}

OdrevoApplication::OdrevoApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("odrevo"));
  setDesktopFileName(QStringLiteral("org.example.Odrevo"));
  setWindowIcon(QIcon(LoadPicture(Picture::kAppIcon)));
  MapWindowsFaces();
  // The dialog face at 8 points, the size the window's 100-pixel buttons were made for.
  setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
}

OdrevoApplication::~OdrevoApplication() = default;

StartOutcome OdrevoApplication::StartUp(const QStringList& files) {
  guard_ = std::make_unique<InstanceGuard>();
  if (!guard_->Refusal().isEmpty()) {
    PlainWarningMessage(guard_->Refusal(), QStringLiteral("Odrevo"));
    return StartOutcome::kRefused;
  }
  if (guard_->AnotherCopyRunning()) {
    if (HandFilesToRunningCopy(HandoffSocketPath(), files)) return StartOutcome::kHandedOver;
    PlainSystemMessage(QStringLiteral("Another instance of application is already running"), QStringLiteral("Odrevo"));
    return StartOutcome::kRefused;
  }
  // Listening starts as soon as the lock is held, so copies started together reach this one while it
  // is still building its window; what they hand over waits until the window is up.
  handoff_ = std::make_unique<HandoffServer>();
  handoff_->SetAcceptance([this] { return !frame_ || frame_->TakesHandedFiles(); });
  QObject::connect(handoff_.get(), &HandoffServer::FilesHanded, this, [this](const QStringList& handed) {
    if (frame_) frame_->ListHandedFiles(handed);
    else handedBeforeWindow_.append(handed);
  });
  handoff_->Listen(HandoffSocketPath());
  frame_ = std::make_unique<MainFrame>([this](QWidget* owner) { About(owner); });
  frame_->showMaximized();
  frame_->repaint();
  // The first sight of the program is the file selection, or the files the desktop handed over.
  QTimer::singleShot(0, frame_.get(), [this, files] {
    if (files.isEmpty()) {
      frame_->SelectFilesCommand();
    } else {
      frame_->View()->AddSelectedFiles(files);
    }
  });
  if (!handedBeforeWindow_.isEmpty()) frame_->ListHandedFiles(std::exchange(handedBeforeWindow_, {}));
  return StartOutcome::kRun;
}

void OdrevoApplication::About(QWidget* owner) {
  // Opened, not run in a loop of its own: the command (from a menu, a key or a screen reader's action)
  // returns at once while the box stays modal over its owner. A second request shows the same box.
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  auto* box = new AboutDialog(owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  about_ = box;
  box->open();
}
