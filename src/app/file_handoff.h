#pragma once
// "Open with Odrevo" while Odrevo already runs: the new copy hands its files to the running one over a
// local socket beside the instance lock and ends. The socket lives in the user's private temporary
// folder (mode 0700) and is itself the owner's only, so no other user can hand files in. Only the copy
// that holds the instance lock listens, so a socket left behind by a killed copy is replaced by the next.
//
// On the wire: each path as the file system's bytes followed by a NUL byte, then one more NUL; the
// running copy answers with one byte: 1 when it has taken the files, 0 when it turns them away (it is
// closing). A client that has not sent its whole list within a few seconds is dropped, and the running
// copy acts on a list only from a queued call, after the connection is closed, never from inside the
// socket's own handler.

#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

// How long a client may take to send its whole list before it is dropped.
inline constexpr int kHandoffClientTimeoutMs = 3000;

// The socket beside the lock: the private temporary folder + "/instance.socket"; empty when that folder
// is refused (then no copy hands anything over).
QString HandoffSocketPath();

// The new copy's side: hands `files` to the copy listening on `socketPath` and waits until it has
// answered. A copy that holds the lock but does not listen yet (it is starting) is tried again for a
// moment. False when no copy answers in time or it turned the files away; the caller then says that
// another copy runs.
bool HandFilesToRunningCopy(const QString& socketPath, const QStringList& files, int timeoutMs = 10000);

// The running copy's side: listens on the socket and reports every complete list of files it takes.
class HandoffServer : public QObject {
  Q_OBJECT
 public:
  explicit HandoffServer(QObject* parent = nullptr, int clientTimeoutMs = kHandoffClientTimeoutMs);
  ~HandoffServer() override;
  // Replaces whatever was left at `socketPath` and listens there; false when it cannot.
  bool Listen(const QString& socketPath);
  // Asked as each whole list arrives: true takes it, false turns it away. Unset, every list is taken.
  void SetAcceptance(std::function<bool()> takesFiles) { takesFiles_ = std::move(takesFiles); }

 signals:
  // Emitted from a queued call, once the sender has its answer and the connection is closed.
  void FilesHanded(const QStringList& files);

 private:
  void Serve(QLocalSocket* socket);
  // Reads what `socket` has; true once its list is whole (answered and closed) or it was cut off.
  bool ReadFrom(QLocalSocket* socket);

  QLocalServer* server_;
  int clientTimeoutMs_;
  std::function<bool()> takesFiles_;
};
