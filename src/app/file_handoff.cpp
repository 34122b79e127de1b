#include "app/file_handoff.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "salvage/working_folder.h"
#include "workbench/wide_qstring.h"

namespace {
constexpr char kTaken = '\x01';
constexpr char kTurnedAway = '\x00';
// A list of paths far longer than any desktop passes; a sender that goes beyond it is cut off, so what
// a stranger sends never grows the running copy's memory.
constexpr qsizetype kMaxMessageBytes = 4 * 1024 * 1024;
// How long a new copy keeps trying to reach a copy that holds the lock but is not listening yet.
constexpr int kConnectRetryMs = 2000;
const QByteArray kEndOfList("\0\0", 2);
const char* const kMessageProperty = "handoffMessage";

QByteArray Encode(const QStringList& files) {
  QByteArray message;
  for (const QString& file : files) {
    if (file.isEmpty()) continue;
    message += FileNameBytes(file);
    message += '\0';
  }
  message += '\0';
  return message;
}

QStringList Decode(const QByteArray& message) {
  QStringList files;
  for (const QByteArray& part : message.split('\0')) {
    if (!part.isEmpty()) files.append(FileNameFromBytes(part));
  }
  return files;
}

bool Connect(QLocalSocket& socket, const QString& socketPath, const QDeadlineTimer& deadline) {
  const QDeadlineTimer retryUntil(qMin<qint64>(kConnectRetryMs, deadline.remainingTime()));
  for (;;) {
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)))) return true;
    const bool notYetListening = socket.error() == QLocalSocket::ServerNotFoundError ||
                                 socket.error() == QLocalSocket::ConnectionRefusedError;
    socket.abort();
    if (!notYetListening || retryUntil.hasExpired()) return false;
    QThread::msleep(50);
  }
}
}  // namespace

QString HandoffSocketPath() {
  std::wstring folder;
  std::wstring error;
  if (!PrivateTempFolder(folder, error)) return {};
  return QDir(ToQString(folder)).filePath(QStringLiteral("instance.socket"));
}

bool HandFilesToRunningCopy(const QString& socketPath, const QStringList& files, int timeoutMs) {
  if (socketPath.isEmpty() || files.isEmpty()) return false;
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  if (!Connect(socket, socketPath, deadline)) return false;
  socket.write(Encode(files));
  socket.flush();
  while (socket.bytesAvailable() < 1) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
  }
  return socket.read(1).startsWith(kTaken);
}

HandoffServer::HandoffServer(QObject* parent, int clientTimeoutMs)
    : QObject(parent), server_(new QLocalServer(this)), clientTimeoutMs_(clientTimeoutMs) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) Serve(socket);
  });
}

HandoffServer::~HandoffServer() = default;

bool HandoffServer::Listen(const QString& socketPath) {
  if (socketPath.isEmpty()) return false;
  QLocalServer::removeServer(socketPath);
  return server_->listen(socketPath);
}

void HandoffServer::Serve(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
  // A client that keeps its connection without finishing its list is dropped: idle connections would
  // otherwise pile up for as long as this copy runs.
  auto* deadline = new QTimer(socket);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, this, [this, socket] {
    if (ReadFrom(socket)) return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  });
  deadline->start(clientTimeoutMs_);
  if (socket->bytesAvailable() > 0) ReadFrom(socket);
}

bool HandoffServer::ReadFrom(QLocalSocket* socket) {
  QByteArray message = socket->property(kMessageProperty).toByteArray() + socket->readAll();
  if (message.size() > kMaxMessageBytes) {
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    return true;
  }
  const qsizetype end = message.indexOf(kEndOfList);
  const bool emptyList = message.startsWith('\0');
  if (end < 0 && !emptyList) {
    socket->setProperty(kMessageProperty, message);
    return false;
  }
  // The whole list is here: nothing more is read from this client, whatever it sends.
  socket->disconnect(this);
  if (auto* deadline = socket->findChild<QTimer*>()) deadline->stop();
  socket->setProperty(kMessageProperty, QByteArray());
  // A sender that gave up waiting has told its user the files were not taken; they are not listed.
  const bool senderWaits = socket->state() == QLocalSocket::ConnectedState;
  const bool taken = senderWaits && (!takesFiles_ || takesFiles_());
  if (senderWaits) {
    socket->write(QByteArray(1, taken ? kTaken : kTurnedAway));
    socket->flush();
    socket->disconnectFromServer();
  }
  if (socket->state() == QLocalSocket::UnconnectedState) socket->deleteLater();
  const QStringList files = Decode(emptyList ? QByteArray() : message.left(end));
  if (taken && !files.isEmpty()) {
    // Listing may show message boxes, whose loops must not run under this socket's handler.
    QMetaObject::invokeMethod(this, [this, files] { emit FilesHanded(files); }, Qt::QueuedConnection);
  }
  return true;
}
