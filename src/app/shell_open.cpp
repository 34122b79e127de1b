#include "app/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
QUrl UrlOf(const QString& target) {
  const QUrl url(target, QUrl::StrictMode);
  // A bare path, or a one-letter "scheme" that is really a drive-like prefix, is a local file.
  if (url.isValid() && url.scheme().size() > 1) return url;
  return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}
}  // namespace

int OpenThroughShellResult(const QString& target) {
  if (target.isEmpty()) return kShellFileNotFound;
  const QUrl url = UrlOf(target);
  if (QDesktopServices::openUrl(url)) return kShellOpened;
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return kShellNoAssociation;
  // As a URL the argument never starts with '-', so xdg-open cannot take it for an option.
  return QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)}) ? kShellOpened : kShellOutOfResources;
}

bool OpenThroughShell(const QString& target) { return OpenThroughShellResult(target) > 32; }

int ResultOfOpenerStatus(int status) {
  switch (status) {
    case 0: return kShellOpened;
    case 2: return kShellFileNotFound;
    case 3: return kShellNoAssociation;
    default:
      // xdg-open's other failures (1 a bad command line, 4 the action failed) are reported with their
      // number; a status beyond the codes' range did not come from xdg-open itself.
      return status > 0 && status <= 32 ? status : kShellOutOfResources;
  }
}

void OpenThroughShellThen(const QString& target, QObject* context, std::function<void(int result)> done) {
  if (target.isEmpty()) {
    done(kShellFileNotFound);
    return;
  }
  const QUrl url = UrlOf(target);
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    done(QDesktopServices::openUrl(url) ? kShellOpened : kShellNoAssociation);
    return;
  }
  // Not owned by `context`: xdg-open may wait for the program it starts, which must not be killed when
  // the window that asked goes away. The process deletes itself when it ends.
  auto* process = new QProcess();
  QPointer<QObject> asker(context);
  const auto report = [asker, done = std::move(done)](int result) {
    if (asker) done(result);
  };
  QObject::connect(process, &QProcess::finished, process, [process, report](int status, QProcess::ExitStatus how) {
    process->deleteLater();
    report(how == QProcess::NormalExit ? ResultOfOpenerStatus(status) : kShellOutOfResources);
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    report(kShellOutOfResources);
  });
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->start(opener, {url.toString(QUrl::FullyEncoded)});
}
