/*
 * Sets up the surroundings of a window test and plays the user's part in it. WindowTestEnvironment
 * redirects folders through environment variables, so it must exist before anything reads them.
 * MessageAnswerer and AnswerNextFileDialog are put in place before a dialog opens and act while it
 * is up; WaitUntil serves events for work that runs without one.
 */
#include "window_support/window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QThread>

#include "support/test_support.h"

WindowTestEnvironment::WindowTestEnvironment() {
  for (const char* folder : {"tmp", "runtime", "config"}) QDir(dir_.path()).mkpath(QLatin1String(folder));
  QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("TMPDIR", Path("tmp").toUtf8());
  qputenv("XDG_RUNTIME_DIR", Path("runtime").toUtf8());
  qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
}

// dir_ deletes the folder, but the variables are not put back, so nothing may rely on them
// afterwards.
WindowTestEnvironment::~WindowTestEnvironment() = default;

QString WindowTestEnvironment::Path(const QString& name) const {
  return name.isEmpty() ? dir_.path() : QDir(dir_.path()).filePath(name);
}

QString WindowTestEnvironment::WorkingFolder() const {
  return Path(QStringLiteral("tmp/odrevo-%1/DwTmp").arg(getuid()));
}

MessageAnswerer::MessageAnswerer(int defaultAnswer) : default_(defaultAnswer) {
  SetMessageBoxAnswerer([this](const QString& text, const QString& caption, int style) {
    messages_.push_back({text, caption, style});
    // The hook runs before the queue is looked at, so it can still queue the answer to this very
    // box.
    if (hook_) hook_(messages_.back());
    if (queued_.empty()) return default_;
    const int answer = queued_.front();
    queued_.pop_front();
    return answer;
  });
}

// The callback holds `this`, so it must be taken out before the members go.
MessageAnswerer::~MessageAnswerer() { SetMessageBoxAnswerer(nullptr); }

QStringList MessageAnswerer::Texts() const {
  QStringList texts;
  for (const AnsweredMessage& message : messages_) texts.append(message.text);
  return texts;
}

QString DamagedCopy(const QString& name, const QString& folder, const QString& copyName, int cutPercent) {
  QFile source(QString::fromStdString(DataPath(name.toStdString())));
  if (!source.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = source.readAll();
  // Integer division rounds the cut down: 10 percent of 1005 bytes drops 100 and keeps 905.
  bytes.truncate(bytes.size() - bytes.size() * cutPercent / 100);
  const QString path = QDir(folder).filePath(copyName);
  QFile copy(path);
  if (!copy.open(QIODevice::WriteOnly)) return {};
  copy.write(bytes);
  return path;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  // Tested before the clock, so a condition that already holds succeeds even with a timeout of 0.
  // processEvents does not wait for new events; the short sleep keeps the loop from spinning.
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

void AnswerNextFileDialog(const QStringList& paths) {
  OnNextModal<QFileDialog>([paths](QFileDialog* dialog) {
    if (paths.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->setDirectory(QFileInfo(paths.first()).absolutePath());
    QStringList quoted;
    for (const QString& path : paths) quoted.append(QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"'));
    // This is the name field of Qt's own, non-native file dialog. It takes several names only when
    // each is quoted, and the directory set above lets bare names resolve.
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      edit->setText(paths.size() == 1 ? QFileInfo(paths.first()).fileName() : quoted.join(QLatin1Char(' ')));
    }
    static_cast<QDialog*>(dialog)->accept();  // virtual: the file dialog checks the names
  });
}

void WritePicture(const QString& path, bool valid) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (valid) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    return;
  }
  QFile file(path);
  // The correct PNG signature lets the file pass for a PNG, so that decoding fails on what follows
  // it.
  if (file.open(QIODevice::WriteOnly)) file.write("\x89PNG\r\n\x1a\n broken");
}
