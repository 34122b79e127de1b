// "Open with Odrevo" while Odrevo runs: a second odrevo, started as a real process with files, hands them
// to this running copy over the owner-only socket beside the lock and ends quietly; this copy lists them
// after its rows (names already listed refused in one box). Message boxes run their real modal loop, so
// a box shown for a hand-over runs while the socket that brought it is winding down. Hand-overs during
// a job wait for its end and keep its results; during the exit question they are turned away. Copies
// started while this one builds its window all reach it. Also the wire format's edges, and idle
// clients, against a running server.

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <future>
#include <sys/stat.h>

#include "app/file_handoff.h"
#include "app/main_frame.h"
#include "app/odrevo_application.h"
#include "window_support/window_test_support.h"
#include "workbench/file_list.h"
#include "workbench/wide_qstring.h"
#include "workbench/workbench_view.h"

namespace {
void StartSecondCopy(QProcess& process, const QStringList& files) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("ODREVO_ANSWER_MESSAGES"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ODREVO_WINDOW_PATH), files);
}

// Hands `files` over from a thread of its own, as another copy would, so this copy keeps serving.
std::future<bool> HandOverInBackground(const QStringList& files) {
  const QString socket = HandoffSocketPath();
  return std::async(std::launch::async, [socket, files] { return HandFilesToRunningCopy(socket, files); });
}

bool Answered(std::future<bool>& handed) {
  return WaitUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000) &&
         handed.get();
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

    // A flood of one listed name gives one box, naming it once.
    const std::size_t boxes = answers.Messages().size();
    QProcess flood;
    StartSecondCopy(flood, QStringList(20, a));
    QVERIFY(RunToEnd(flood));
    QCOMPARE(flood.exitCode(), 0);
    QVERIFY(WaitUntil([&] { return answers.Messages().size() > boxes; }, 10000));
    QTest::qWait(300);
    QCOMPARE(answers.Messages().size(), boxes + 1);
    QCOMPARE(answers.Texts().last(), a + QStringLiteral("already exist in the list."));
    QCOMPARE(list.RowCount(), 2);

    // Without files the second copy still says that a copy runs.
    QProcess third;
    StartSecondCopy(third, {});
    QVERIFY(RunToEnd(third));
    QCOMPARE(third.exitCode(), 1);
    QVERIFY(third.readAllStandardError().contains("Another instance of application is already running"));
    QCOMPARE(list.RowCount(), 2);
  }

  void filesHandedDuringAJobWaitAndTheExitQuestionTurnsThemAway() {
    WindowTestEnvironment env;
    MessageAnswerer answers(kMessageResultOk);
    QDir().mkpath(env.Path("in"));
    // The first file is gone: the job stops on its box and waits there while the files are handed over.
    QStringList files{env.Path("in/gone.odg")};
    for (int i = 0; i < 5; ++i) {
      files.append(DamagedCopy("mixed_pictures.odg", env.Path("in"), QStringLiteral("d%1.odg").arg(i)));
    }
    auto* app = static_cast<OdrevoApplication*>(qApp);
    QCOMPARE(app->StartUp(files), StartOutcome::kRun);
    MainFrame& frame = *app->Frame();
    WorkbenchView& view = *frame.View();
    FileList& list = *view.Files();
    QVERIFY(WaitUntil([&] { return list.RowCount() == files.size(); }, 10000));

    const QString late = DamagedCopy("mixed_pictures.odg", env.Path("in"), QStringLiteral("late.odg"));
    bool handedDuringJob = false;
    bool listedDuringJob = true;
    answers.OnMessage([&](const AnsweredMessage&) {
      if (!view.JobRunning() || handedDuringJob) return;
      std::future<bool> duringJob = HandOverInBackground({late});
      handedDuringJob = Answered(duringJob);
      QTest::qWait(300);
      listedDuringJob = list.RowCount() != files.size();
    });
    view.RepairFiles();
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }, 120000));
    answers.OnMessage(nullptr);
    QVERIFY(handedDuringJob);
    QVERIFY2(!listedDuringJob, "handed files must wait for the job's end");
    QVERIFY(WaitUntil([&] { return list.RowCount() == files.size() + 1; }, 10000));
    QCOMPARE(list.RowText(files.size()), late);
    QCOMPARE(list.RepairedMark(files.size()), 0);
    for (int row = 1; row < files.size(); ++row) QCOMPARE(list.RepairedMark(row), 1);
    QVERIFY(QFileInfo(env.WorkingFolder()).isDir());
    QVERIFY(view.SaveCommandsAllowed());

    // While the exit question is open the sender hears that its files were not taken.
    const QString refused = env.Path("in/refused.odg");
    bool turnedAway = false;
    answers.OnMessage([&](const AnsweredMessage& message) {
      if (message.text != QStringLiteral("Do you really want to exit?")) return;
      std::future<bool> duringQuestion = HandOverInBackground({refused});
      WaitUntil([&] { return duringQuestion.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
      turnedAway = !duringQuestion.get();
    });
    answers.Answer(kMessageResultNo);
    QVERIFY(!frame.close());
    answers.OnMessage(nullptr);
    QVERIFY(turnedAway);
    QTest::qWait(200);
    QCOMPARE(list.RowCount(), files.size() + 1);
    // Answered No, the window takes files again.
    std::future<bool> afterQuestion = HandOverInBackground({refused});
    QVERIFY(Answered(afterQuestion));
    QVERIFY(WaitUntil([&] { return list.RowCount() == files.size() + 2; }, 10000));
  }

  // Copies started while this one still builds its window (it holds the lock, and has not yet served a
  // single event) all hand their files over, and all of them are listed.
  void sixCopiesStartedTogetherAllListTheirFiles() {
    WindowTestEnvironment env;
    MessageAnswerer answers(kMessageResultOk);
    QStringList files;
    for (int i = 0; i < 6; ++i) files.append(env.Path(QStringLiteral("copy%1.odg").arg(i)));
    QProcess copies[5];
    for (int i = 0; i < 5; ++i) StartSecondCopy(copies[i], {files.at(i + 1)});
    auto* app = static_cast<OdrevoApplication*>(qApp);
    QCOMPARE(app->StartUp({files.at(0)}), StartOutcome::kRun);
    for (QProcess& copy : copies) {
      QVERIFY(RunToEnd(copy));
      QCOMPARE(copy.exitCode(), 0);
      QVERIFY(!copy.readAllStandardError().contains("Another instance"));
    }
    FileList& list = *app->Frame()->View()->Files();
    QVERIFY(WaitUntil([&] { return list.RowCount() == 6; }, 10000));
    QStringList listed;
    for (int row = 0; row < list.RowCount(); ++row) listed.append(list.RowText(row));
    listed.sort();
    QCOMPARE(listed, files);
    QVERIFY(answers.Texts().isEmpty());
  }

  void anIdleClientIsDropped() {
    WindowTestEnvironment env;
    HandoffServer server(nullptr, 300);
    const QString path = env.Path("tmp/idle.socket");
    QVERIFY(server.Listen(path));
    QSignalSpy handed(&server, &HandoffServer::FilesHanded);
    QLocalSocket silent;
    QLocalSocket halfway;
    for (QLocalSocket* socket : {&silent, &halfway}) {
      socket->connectToServer(path);
      QVERIFY(socket->waitForConnected(5000));
    }
    halfway.write(QByteArray("/d/x.odg\0", 9));
    halfway.flush();
    QVERIFY(WaitUntil([&] {
      return silent.state() == QLocalSocket::UnconnectedState && halfway.state() == QLocalSocket::UnconnectedState;
    }, 5000));
    QCOMPARE(handed.count(), 0);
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
    // The list is acted on once its sender is answered and let go.
    QVERIFY(socket.bytesAvailable() > 0 || socket.waitForReadyRead(5000));
    QCOMPARE(socket.read(1), QByteArray(1, '\x01'));

    // A name that is not UTF-8 comes through as the same bytes.
    const QByteArray badName("/d/bad\xff\xfename.odg");
    std::future<bool> sent = std::async(std::launch::async, [&] {
      return HandFilesToRunningCopy(path, {FileNameFromBytes(badName)}, 5000);
    });
    QVERIFY(Answered(sent));
    QVERIFY(WaitUntil([&] { return handed.count() == 2; }, 5000));
    QCOMPARE(FileNameBytes(handed.at(1).at(0).toStringList().at(0)), QByteArray("/d/bad\xff\xfename.odg"));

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
    QCOMPARE(handed.count(), 2);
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
