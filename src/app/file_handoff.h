#pragma once
// "Open with Odrevo" while Odrevo already runs: the new copy hands its files to the running one over a
// local socket beside the instance lock and ends. The socket lives in the user's private temporary
// folder (mode 0700) and is itself the owner's only, so no other user can hand files in. Only the copy
// that holds the instance lock listens, so a socket left behind by a killed copy is replaced by the next.
//
// On the wire: each path in UTF-8 followed by a NUL byte, then one more NUL; the running copy answers
// with one byte once it has taken the files.

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The socket beside the lock: the private temporary folder + "/instance.socket"; empty when that folder
// is refused (then no copy hands anything over).
QString HandoffSocketPath();

// The new copy's side: hands `files` to the copy listening on `socketPath` and waits until it has
// taken them. False when no copy answers in time; the caller then says that another copy runs.
bool HandFilesToRunningCopy(const QString& socketPath, const QStringList& files, int timeoutMs = 5000);

// The running copy's side: listens on the socket and reports every complete list of files handed in.
class HandoffServer : public QObject {
  Q_OBJECT
 public:
  explicit HandoffServer(QObject* parent = nullptr);
  ~HandoffServer() override;
  // Replaces whatever was left at `socketPath` and listens there; false when it cannot.
  bool Listen(const QString& socketPath);

 signals:
  void FilesHanded(const QStringList& files);

 private:
  void Serve(QLocalSocket* socket);

  QLocalServer* server_;
};
