/*
 * Tries once, during construction, to lock a file, and keeps the outcome for later queries. A
 * refused folder skips the lock. The lock is released with the guard object, so that object must
 * live as long as the program is to be guarded.
 */
#include "app/instance_guard.h"

#include <QDir>

#include "salvage/working_folder.h"
#include "workbench/wide_qstring.h"

QString GuardFileName(const QString& guardName) {
  QString name;
  for (const QChar c : guardName) {
    // For example, "a\b" becomes "a_b.lock".
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('{') ||
                       c == QLatin1Char('}');
    name += plain ? c : QLatin1Char('_');
  }
  return name + QStringLiteral(".lock");
}

QString GuardFolder(QString* refusal) {
  std::wstring folder;
  std::wstring error;
  if (PrivateTempFolder(folder, error)) return ToQString(folder);
  if (refusal) *refusal = ToQString(error);
  return {};
}

InstanceGuard::InstanceGuard() {
  folder_ = GuardFolder(&refusal_);
  if (refusal_.isEmpty()) Take(kInstanceGuardName);
}

InstanceGuard::InstanceGuard(const QString& folder, const QString& guardName) : folder_(folder) { Take(guardName); }

void InstanceGuard::Take(const QString& guardName) {
  lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(GuardFileName(guardName)));
  // Age never makes a lock stale, only the death of the process that holds it.
  lock_->setStaleLockTime(0);
  // A zero timeout means no waiting. Only a lock held elsewhere counts as another copy; other lock
  // errors leave anotherCopy_ false.
  anotherCopy_ = !lock_->tryLock(0) && lock_->error() == QLockFile::LockFailedError;
}
