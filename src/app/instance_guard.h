#pragma once
// Keeps a second copy of Odrevo from starting. Every copy of a user locks the same file, named after the
// guard name, in the private temporary folder that also holds the working folder: the lock guards what
// it protects, whatever the environment a copy was started from (a login session, su, sudo -u, cron).
// The lock belongs to a living process, so a copy that was killed never blocks the next start.

#include <QLockFile>
#include <QString>
#include <memory>

// The guard name every copy of the program shares.
inline const QString kInstanceGuardName = QStringLiteral("ODREVOGlobal\\{05CA3573-B449-4e0b-83F5-7FD612E378ODREVO}");

// The guard name as a file name: every character that a file name cannot hold, or that a shell or a
// path would treat specially, becomes '_'.
QString GuardFileName(const QString& guardName);

// The folder of the lock: the private temporary folder, beside the working folder. Only when that folder
// is refused (then there is no working folder to protect) the system's temporary folder.
QString GuardFolder();

class InstanceGuard {
 public:
  explicit InstanceGuard(const QString& folder = GuardFolder(), const QString& guardName = kInstanceGuardName);
  // True when another living copy holds the guard.
  bool AnotherCopyRunning() const { return anotherCopy_; }
  QString Folder() const { return folder_; }

 private:
  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  bool anotherCopy_ = false;
};
