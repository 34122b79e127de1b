// One running copy per user, with real processes: a second odrevo ends with the message while the first
// runs, whatever environment either was started from, and leaves the first copy's working folder alone;
// a copy killed with SIGKILL does not block the next start.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <unistd.h>

#include "app/instance_guard.h"
#include "window_support/window_test_support.h"

namespace {
// Starts odrevo offscreen with every message answered (and printed on stderr). `runtimeFolder` empty
// starts it as su, sudo -u or cron would: without XDG_RUNTIME_DIR.
void StartWindow(QProcess& process, const QStringList& files, const QString& runtimeFolder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("ODREVO_ANSWER_MESSAGES"), QStringLiteral("1"));
  if (runtimeFolder.isEmpty()) environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  else environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ODREVO_WINDOW_PATH), files);
}

// The lock lives beside the working folder, in the private temporary folder.
QString LockPath(const WindowTestEnvironment& env) {
  return QDir(env.Path(QStringLiteral("tmp/odrevo-%1").arg(getuid()))).filePath(GuardFileName(kInstanceGuardName));
}

// Starts the first copy and waits until it is up: a copy that starts clears what an earlier run left in
// the working folder. Started without files it then waits in its file dialog.
bool StartFirstCopy(QProcess& process, const WindowTestEnvironment& env) {
  const QString leftOver = env.WorkingFolder() + QStringLiteral("/old.odg0");
  if (!QDir().mkpath(leftOver)) return false;
  StartWindow(process, {}, env.Path("runtime"));
  return process.waitForStarted() && WaitUntil([&] { return !QFileInfo::exists(leftOver); }, 20000);
}
}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT
 private slots:
  void guardFileNameIsPlain() {
    QCOMPARE(GuardFileName(kInstanceGuardName), QStringLiteral("ODREVOGlobal_{05CA3573-B449-4e0b-83F5-7FD612E378ODREVO}.lock"));
  }

  void secondCopyEndsAndAKilledCopyDoesNotBlock() {
    WindowTestEnvironment env;
    const QString lockPath = LockPath(env);
    const QString file = env.Path("in.odg");

    QProcess first;
    QVERIFY(StartFirstCopy(first, env));
    QVERIFY(QFileInfo::exists(lockPath));

    QProcess second;
    StartWindow(second, {}, env.Path("runtime"));
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("Another instance of application is already running"));
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(lockPath));  // the dead copy's lock is still there

    QProcess third;
    StartWindow(third, {file}, env.Path("runtime"));
    QVERIFY(third.waitForStarted());
    QVERIFY(!third.waitForFinished(3000));  // it runs instead of refusing
    QVERIFY(!third.readAllStandardError().contains("Another instance"));
    third.kill();
    third.waitForFinished();
  }

  void aCopyFromAnotherEnvironmentIsRefusedAndClearsNothing() {
    WindowTestEnvironment env;
    QProcess first;
    QVERIFY(StartFirstCopy(first, env));
    // What the first copy's repair left for its Save.
    const QString result = env.WorkingFolder() + QStringLiteral("/in.odg0/content.xml");
    QVERIFY(QDir().mkpath(QFileInfo(result).path()));
    QFile(result).open(QIODevice::WriteOnly);

    QProcess second;
    StartWindow(second, {}, QString());
    const bool ended = second.waitForFinished(20000);
    if (!ended) second.kill();
    first.kill();
    second.waitForFinished();
    first.waitForFinished();
    QVERIFY(ended);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("Another instance of application is already running"));
    QVERIFY(QFileInfo(result).isFile());
  }

  // A private temporary folder that is refused (here a link another user could have planted) is not
  // replaced by the shared temporary folder: the copy says why and ends, and takes no lock anywhere.
  void aRefusedPrivateFolderIsSaidAndNoSharedLockIsTaken() {
    WindowTestEnvironment env;
    QDir().mkpath(env.Path("elsewhere"));
    const QString privateFolder = env.Path(QStringLiteral("tmp/odrevo-%1").arg(getuid()));
    QVERIFY(QFile::link(env.Path("elsewhere"), privateFolder));
    QProcess copy;
    StartWindow(copy, {env.Path("a.odg")}, env.Path("runtime"));
    QVERIFY(copy.waitForFinished(20000));
    QCOMPARE(copy.exitCode(), 1);
    const QByteArray said = copy.readAllStandardError();
    QVERIFY2(said.contains("the private temporary folder"), said.constData());
    QVERIFY(!said.contains("Another instance"));
    QVERIFY(QDir(env.Path("tmp")).entryList(QStringList{QStringLiteral("*.lock")}, QDir::Files).isEmpty());
    QVERIFY(QDir(env.Path("elsewhere")).isEmpty());
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
