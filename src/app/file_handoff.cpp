#include "app/file_handoff.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include "salvage/working_folder.h"
#include "workbench/wide_qstring.h"

namespace {
constexpr char kTaken = '\x01';
// A list of paths far longer than any desktop passes; a sender that goes beyond it is cut off, so what
// a stranger sends never grows the running copy's memory.
constexpr qsizetype kMaxMessageBytes = 4 * 1024 * 1024;
const QByteArray kEndOfList("\0\0", 2);

QByteArray Encode(const QStringList& files) {
  QByteArray message;
  for (const QString& file : files) {
    if (file.isEmpty()) continue;
    message += file.toUtf8();
    message += '\0';
  }
  message += '\0';
  return message;
}

QStringList Decode(const QByteArray& message) {
  QStringList files;
  for (const QByteArray& part : message.split('\0')) {
    if (!part.isEmpty()) files.append(QString::fromUtf8(part));
  }
  return files;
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
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(Encode(files));
  socket.flush();
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  }
  return socket.read(1).startsWith(kTaken);
}

HandoffServer::HandoffServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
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
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
    QByteArray message = socket->property("message").toByteArray() + socket->readAll();
    if (message.size() > kMaxMessageBytes) {
      socket->abort();
      return;
    }
    const qsizetype end = message.indexOf(kEndOfList);
    const bool emptyList = message.startsWith('\0');
    if (end < 0 && !emptyList) {
      socket->setProperty("message", message);
      return;
    }
    socket->setProperty("message", QByteArray());
    socket->write(QByteArray(1, kTaken));
    socket->disconnectFromServer();
    const QStringList files = Decode(emptyList ? QByteArray() : message.left(end));
    if (!files.isEmpty()) emit FilesHanded(files);
  });
}
