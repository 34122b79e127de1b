// "Open with Odrevo" while Odrevo runs: a second odrevo, started as a real process with files, hands them
// to this running copy over the owner-only socket beside the lock and ends quietly; this copy lists them
// as Select files would (duplicates reported). Also the wire format's edges, against a running server.

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

#include "app/file_handoff.h"
#include "app/main_frame.h"
#include "app/odrevo_application.h"
#include "window_support/window_test_support.h"
#include "workbench/file_list.h"
#include "workbench/workbench_view.h"

namespace {
void StartSecondCopy(QProcess& process, const QStringList& files) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("ODREVO_ANSWER_MESSAGES"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ODREVO_WINDOW_PATH), files);
}

// Runs the process to its end while this copy keeps serving its events.
bool RunToEnd(QProcess& process) {
  return WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
}
}  // namespace

class FileHandoffTest : public QObject {
  Q_OBJECT
 private slots:
  void aSecondCopyHandsItsFilesToTheRunningOne() {
    WindowTestEnvironment env;
    MessageAnswerer answers(kMessageResultOk);
    const QString a = env.Path("a.odg");
    const QString b = env.Path("b b.odg");
    auto* app = static_cast<OdrevoApplication*>(qApp);
    QCOMPARE(app->StartUp({a}), StartOutcome::kRun);
    MainFrame& frame = *app->Frame();
    FileList& list = *frame.View()->Files();
    QVERIFY(WaitUntil([&] { return list.RowCount() == 1; }, 10000));

    const QString socket = HandoffSocketPath();
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(socket).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 077u, 0u);  // nobody but the owner may connect

    frame.showMinimized();
    QProcess second;
    StartSecondCopy(second, {b, a});
    QVERIFY(RunToEnd(second));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!second.readAllStandardError().contains("Another instance"));
    QVERIFY(WaitUntil([&] { return list.RowCount() == 2; }, 10000));
    QCOMPARE(list.RowText(1), b);
    QCOMPARE(answers.Texts(), QStringList{a + QStringLiteral("already exist in the list.")});
    QVERIFY(!frame.isMinimized());
    QVERIFY(frame.View()->FileCommandsAllowed());

    // Without files the second copy still says that a copy runs.
    QProcess third;
    StartSecondCopy(third, {});
    QVERIFY(RunToEnd(third));
    QCOMPARE(third.exitCode(), 1);
    QVERIFY(third.readAllStandardError().contains("Another instance of application is already running"));
    QCOMPARE(list.RowCount(), 2);
  }

  void theServerTakesOnlyWholeListsAndBoundsWhatItReads() {
    WindowTestEnvironment env;
    HandoffServer server;
    const QString path = env.Path("tmp/test.socket");
    QVERIFY(server.Listen(path));
    QSignalSpy handed(&server, &HandoffServer::FilesHanded);

    // Sent in two pieces, the list counts once it is whole.
    QLocalSocket socket;
    socket.connectToServer(path);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(QByteArray("/d/x.odg\0/d/y", 13));
    socket.flush();
    QTest::qWait(100);
    QCOMPARE(handed.count(), 0);
    socket.write(QByteArray(".odg\0\0", 6));
    socket.flush();
    QVERIFY(handed.wait(5000));
    QCOMPARE(handed.at(0).at(0).toStringList(), (QStringList{"/d/x.odg", "/d/y.odg"}));

    // A sender that never ends its list is cut off instead of growing this copy's memory.
    QLocalSocket endless;
    endless.connectToServer(path);
    QVERIFY(endless.waitForConnected(5000));
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 8 && endless.state() == QLocalSocket::ConnectedState; ++i) {
      endless.write(chunk);
      endless.waitForBytesWritten(1000);
      QTest::qWait(20);
    }
    QVERIFY(WaitUntil([&] { return endless.state() == QLocalSocket::UnconnectedState; }, 10000));
    QCOMPARE(handed.count(), 1);
  }

  void withNobodyListeningNothingIsHandedOver() {
    WindowTestEnvironment env;
    QVERIFY(!HandFilesToRunningCopy(env.Path("tmp/nobody.socket"), {QStringLiteral("/d/a.odg")}, 1000));
  }
};

int main(int argc, char** argv) {
  OdrevoApplication app(argc, argv);
  FileHandoffTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "file_handoff_test.moc"
