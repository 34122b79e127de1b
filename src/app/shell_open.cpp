#include "app/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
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
