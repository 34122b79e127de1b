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

// The folder of the lock: the private temporary folder, beside the working folder. When that folder is
// refused, empty and the reason in `refusal`: a lock in a folder that other users can write to could be
// planted by one of them, so there is no fallback.
QString GuardFolder(QString* refusal = nullptr);

class InstanceGuard {
 public:
  InstanceGuard();
  InstanceGuard(const QString& folder, const QString& guardName = kInstanceGuardName);
  // True when another living copy holds the guard.
  bool AnotherCopyRunning() const { return anotherCopy_; }
  // Why no guard could be taken (the private temporary folder was refused); empty when it was.
  QString Refusal() const { return refusal_; }
  QString Folder() const { return folder_; }

 private:
  void Take(const QString& guardName);

  QString folder_;
  QString refusal_;
  std::unique_ptr<QLockFile> lock_;
  bool anotherCopy_ = false;
};
