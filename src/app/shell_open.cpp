#include "app/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
QUrl UrlOf(const QString& target) {
  const QUrl url(target, QUrl::StrictMode);
  // A bare path, or a one-letter "scheme" that is really a drive-like prefix, is a local file.
  if (url.isValid() && url.scheme().size() > 1) return url;
  return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}
}  // namespace

bool OpenThroughShell(const QString& target) {
  if (target.isEmpty()) return false;
  const QUrl url = UrlOf(target);
  if (QDesktopServices::openUrl(url)) return true;
  // As a URL the argument never starts with '-', so xdg-open cannot take it for an option.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
