#include "workbench/wide_qstring.h"

#include <dirent.h>
#include <unistd.h>

#include <memory>

#include "archive/wide_text.h"

QByteArray FileNameBytes(const QString& path) {
  const std::string bytes = ToFsPath(ToWide(path));
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString FileNameFromBytes(const QByteArray& bytes) {
  return ToQString(FromUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QString RecoverUndecodedName(const QString& path) {
  if (!path.contains(QChar(QChar::ReplacementCharacter))) return path;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return path;
  const QByteArray folder = FileNameBytes(slash == 0 ? QStringLiteral("/") : path.left(slash));
  if (::access(FileNameBytes(path).constData(), F_OK) == 0) return path;
  const QString wanted = path.mid(slash + 1);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), &::closedir);
  if (!dir) return path;
  QString found;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray name(entry->d_name);
    // Qt's decoding of the same bytes: what its dialog showed and handed back.
    if (QString::fromUtf8(name) != wanted) continue;
    found = FileNameFromBytes(name);
    ++matches;
  }
  if (matches != 1) return path;
  return path.left(slash + 1) + found;
}
