#pragma once
// Keeps a second copy of Odrevo from starting. Every copy locks the same file, named after the guard
// name; the lock belongs to a living process, so a copy that was killed never blocks the next start.

#include <QLockFile>
#include <QString>
#include <memory>

// The guard name every copy of the program shares.
inline const QString kInstanceGuardName = QStringLiteral("ODREVOGlobal\\{05CA3573-B449-4e0b-83F5-7FD612E378ODREVO}");

// The guard name as a file name: every character that a file name cannot hold, or that a shell or a
// path would treat specially, becomes '_'.
QString GuardFileName(const QString& guardName);

// The folder of the lock: $XDG_RUNTIME_DIR when set and usable, else the private temporary folder.
QString GuardFolder();

class InstanceGuard {
 public:
  explicit InstanceGuard(const QString& folder = GuardFolder(), const QString& guardName = kInstanceGuardName);
  // True when another living copy holds the guard.
  bool AnotherCopyRunning() const { return anotherCopy_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  bool anotherCopy_ = false;
};
