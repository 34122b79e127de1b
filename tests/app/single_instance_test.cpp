// One running copy per user, with real processes: a second odrevo ends with the message while the first
// runs, and a copy killed with SIGKILL does not block the next start.

#include <QDir>
#include <QProcess>
#include <QTest>
#include <csignal>

#include "app/instance_guard.h"
#include "window_support/window_test_support.h"

namespace {
// Starts odrevo offscreen with every message answered (and printed on stderr).
void StartWindow(QProcess& process, const QString& file) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("ODREVO_ANSWER_MESSAGES"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ODREVO_WINDOW_PATH), {file});
}

bool LockHeld(const QString& lockPath) { return QFileInfo::exists(lockPath); }
}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT
 private slots:
  void guardFileNameIsPlain() {
    QCOMPARE(GuardFileName(kInstanceGuardName), QStringLiteral("ODREVOGlobal_{05CA3573-B449-4e0b-83F5-7FD612E378ODREVO}.lock"));
  }

  void secondCopyEndsAndAKilledCopyDoesNotBlock() {
    WindowTestEnvironment env;
    const QString lockPath = QDir(env.Path("runtime")).filePath(GuardFileName(kInstanceGuardName));
    const QString file = env.Path("in.odg");

    QProcess first;
    StartWindow(first, file);
    QVERIFY(first.waitForStarted());
    QVERIFY(WaitUntil([&] { return LockHeld(lockPath); }, 20000));

    QProcess second;
    StartWindow(second, file);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("Another instance of application is already running"));
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(LockHeld(lockPath));  // the dead copy's lock is still there

    QProcess third;
    StartWindow(third, file);
    QVERIFY(third.waitForStarted());
    QVERIFY(!third.waitForFinished(3000));  // it runs instead of refusing
    QVERIFY(!third.readAllStandardError().contains("Another instance"));
    third.kill();
    third.waitForFinished();
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
