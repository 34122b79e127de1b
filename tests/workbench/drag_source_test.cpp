// Drops onto the workbench from a real drag source in a program of its own, on a real X display (Xvfb):
// what the source is told after the drop (never a move, which would make it delete the user's damaged
// originals), rows dropped into the empty list can be repaired at once, and the destination field takes
// only a dropped folder.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "window_support/window_test_support.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/picture_box.h"
#include "workbench/prompt_edit.h"
#include "workbench/workbench_view.h"

namespace {
// Drags `urls` from a separate program, as a file manager would (copy, move or link; move preferred), to
// the middle of `target` and lets go there, while this program serves its window. Returns what the
// source was told: "copy", "move", "link" or "none".
QString DragAndDrop(const QList<QUrl>& urls, QWidget* target) {
  const QPoint end = target->mapToGlobal(target->rect().center());
  QStringList arguments{QString::number(end.x()), QString::number(end.y())};
  for (const QUrl& url : urls) arguments.append(url.toString());
  QProcess source;
  source.start(QStringLiteral(ODREVO_DRAG_SOURCE_PATH), arguments);
  if (!source.waitForStarted() || !WaitUntil([&] { return source.state() == QProcess::NotRunning; }, 20000)) {
    source.kill();
    source.waitForFinished();
    return QStringLiteral("the source did not end");
  }
  return QString::fromUtf8(source.readAllStandardOutput()).trimmed();
}
}  // namespace

class DragSourceTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs a real X display (xvfb-run)");
  }

  void init() {
    env_ = std::make_unique<WindowTestEnvironment>();
    answers_ = std::make_unique<MessageAnswerer>(kMessageResultOk);
    view_ = std::make_unique<WorkbenchView>(host_);
    view_->setGeometry(200, 20, 1000, 700);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    QDir().mkpath(env_->Path("in"));
    for (const char* name : {"one.odg", "two.odg"}) QFile(env_->Path(QStringLiteral("in/") + name)).open(QIODevice::WriteOnly);
  }
  void cleanup() {
    view_.reset();
    answers_.reset();
    env_.reset();
  }

  void drawingsDroppedOnTheListOrTheLog_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("onto the empty list") << "fileList";
    QTest::newRow("onto the log") << "logPane";
  }
  void drawingsDroppedOnTheListOrTheLog() {
    QFETCH(QString, target);
    const QList<QUrl> urls{QUrl::fromLocalFile(env_->Path("in/one.odg")), QUrl::fromLocalFile(env_->Path("in/two.odg"))};
    const QString told = DragAndDrop(urls, view_->findChild<QWidget*>(target));
    QVERIFY2(told == QLatin1String("copy") || told == QLatin1String("none"), qPrintable(told));
    QCOMPARE(view_->Files()->RowCount(), 2);
    QVERIFY(view_->FileCommandsAllowed());  // Repair is there at once
    QCOMPARE(view_->Preview()->Message(), 1);
    QVERIFY(QFile::exists(env_->Path("in/one.odg")));
  }

  void theDestinationFieldTakesAFolderOnly() {
    view_->EnableSaveCommands(true);
    const QString folder = env_->Path("in");
    QString told = DragAndDrop({QUrl::fromLocalFile(folder)}, view_->Destination());
    QVERIFY2(told == QLatin1String("copy") || told == QLatin1String("none"), qPrintable(told));
    QCOMPARE(view_->Destination()->Text(), folder);
    view_->Destination()->SetText(QString(""));

    told = DragAndDrop({QUrl::fromLocalFile(env_->Path("in/one.odg"))}, view_->Destination());
    QCOMPARE(told, QStringLiteral("none"));
    QCOMPARE(view_->Destination()->Text(), QString());
    QCOMPARE(view_->Files()->RowCount(), 0);
  }

 private:
  std::unique_ptr<WindowTestEnvironment> env_;
  std::unique_ptr<MessageAnswerer> answers_;
  TestHost host_;
  std::unique_ptr<WorkbenchView> view_;
};

QTEST_MAIN(DragSourceTest)
#include "drag_source_test.moc"
