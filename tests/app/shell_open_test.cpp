// Opening through the desktop: the result codes when nothing can open a target, and the xdg-open
// fallback getting the target as one argument. The fallback here is a stand-in script on PATH, so no
// real browser or mail program starts.

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/shell_open.h"
#include "window_support/window_test_support.h"

namespace {
// Puts `folder` alone on PATH for as long as it lives.
class PathOnly {
 public:
  explicit PathOnly(const QString& folder) : saved_(qgetenv("PATH")) { qputenv("PATH", folder.toUtf8()); }
  ~PathOnly() { qputenv("PATH", saved_); }

 private:
  QByteArray saved_;
};

// An xdg-open that writes how many arguments it got and each one on its own line into `record`.
void WriteRecordingOpener(const QString& folder, const QString& record) {
  QFile script(folder + QStringLiteral("/xdg-open"));
  QVERIFY(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '%1.part'\n"
                              "mv '%1.part' '%1'\n")
                   .arg(record)
                   .toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
}  // namespace

class ShellOpenTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // Offscreen there is no desktop to ask, so every opening goes to the fallback.
    QVERIFY(!QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.example.org/"))));
  }

  void anEmptyTargetIsNotFound() {
    QCOMPARE(OpenThroughShellResult(QString()), kShellFileNotFound);
    QVERIFY(!OpenThroughShell(QString()));
  }

  void withoutXdgOpenNothingIsAssociated_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("web") << "https://www.example.org/";
    QTest::newRow("mail") << "mailto:support@example.org";
    QTest::newRow("local file") << "/tmp/manual/index.html";
  }
  void withoutXdgOpenNothingIsAssociated() {
    QFETCH(QString, target);
    QTemporaryDir empty;
    PathOnly path(empty.path());
    QCOMPARE(OpenThroughShellResult(target), kShellNoAssociation);
    QVERIFY(!OpenThroughShell(target));
  }

  void theFallbackGetsTheTargetAsOneArgument_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("argument");
    QTest::newRow("mail") << "mailto:sales@example.org" << "mailto:sales@example.org";
    QTest::newRow("shell characters stay inside the URL")
        << "https://example.org/a;b?q=$(id)&r='x'" << "https://example.org/a;b?q=$(id)&r='x'";
    QTest::newRow("a local path becomes a file URL") << "/tmp/my help/index.html"
                                                     << "file:///tmp/my%20help/index.html";
    QTest::newRow("a leading dash is no option") << "-v" << "file://" + QDir::current().absoluteFilePath("-v");
  }
  void theFallbackGetsTheTargetAsOneArgument() {
    QFETCH(QString, target);
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("record"));
    WriteRecordingOpener(folder.path(), record);
    PathOnly path(folder.path() + QStringLiteral(":/usr/bin:/bin"));
    QCOMPARE(OpenThroughShellResult(target), kShellOpened);
    QVERIFY(WaitUntil([&] { return QFile::exists(record); }, 30000));
    QFile written(record);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QFETCH(QString, argument);
    QCOMPARE(lines, (QStringList{QStringLiteral("1"), argument}));
  }
};

QTEST_MAIN(ShellOpenTest)
#include "shell_open_test.moc"
