/*
 * Moves file names between Qt strings and file-system bytes, and runs its stat and open calls on
 * those bytes. The two conversions are the base on which name recovery, the file and folder tests
 * and opening are built.
 */
#include "workbench/wide_qstring.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
  // For a name directly under the root, left(0) would be empty and name no folder.
  const QByteArray folder = FileNameBytes(slash == 0 ? QStringLiteral("/") : path.left(slash));
  // A name on disk may really contain U+FFFD, so a path that exists is kept as it is.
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
  // The names with bytes 61 FF and 61 FE both decode to "a" plus U+FFFD; picking either could open
  // the wrong file.
  if (matches != 1) return path;
  return path.left(slash + 1) + found;
}

namespace {
bool StatOnDisk(const QString& path, struct stat& info) {
  return !path.isEmpty() && ::stat(FileNameBytes(path).constData(), &info) == 0;
}
}  // namespace

bool IsFileOnDisk(const QString& path) {
  struct stat info {};
  return StatOnDisk(path, info) && S_ISREG(info.st_mode);
}

bool IsFolderOnDisk(const QString& path) {
  struct stat info {};
  return StatOnDisk(path, info) && S_ISDIR(info.st_mode);
}

bool OpenFileOnDisk(const QString& path, QFile& file) {
  if (path.isEmpty()) return false;
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_CLOEXEC keeps the
  // descriptor out of programs started later.
  const int fd = ::open(FileNameBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  return false;
}
