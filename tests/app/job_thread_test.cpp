// The interface thread never waits on the worker: while a repair of many files keeps calling the
// window, a refused close and a confirmed Stop both go through, and the job ends in the repaired state.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "app/main_frame.h"
#include "window_support/window_test_support.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/workbench_view.h"
#include "support/test_support.h"

namespace {

// A damaged drawing of one deflated entry that inflates to `size` zero bytes: writing it takes long
// enough for a Stop and an Exit to arrive while the worker is inside it.
QString BigEntryDrawing(const QString& path, std::size_t size) {
  const Bytes packed = RawDeflate(Bytes(size, 0), 1);
  const QByteArray name("Pictures/big.bmp");
  QByteArray header("PK\x03\x04", 4);
  const auto le = [&header](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header.append(static_cast<char>(value >> (8 * i)));
  };
  le(20, 2), le(0, 2), le(8, 2), le(0, 4), le(0, 4);
  le(static_cast<std::uint32_t>(packed.size()), 4), le(static_cast<std::uint32_t>(size), 4);
  le(static_cast<std::uint32_t>(name.size()), 2), le(0, 2);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(header + name);
  file.write(reinterpret_cast<const char*>(packed.data()), static_cast<qint64>(packed.size()));
  return path;
}

// True once some file below `folder` has data: extraction is writing an entry.
bool SomethingWrittenBelow(const QString& folder) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext())
    if (QFileInfo(it.next()).size() > 0) return true;
  return false;
}

}  // namespace

class JobThreadTest : public QObject {
  Q_OBJECT
 private slots:
  void closeRefusedThenStopConfirmedDuringARepair() {
    WindowTestEnvironment env;
    MessageAnswerer answers(kMessageResultYes);
    MainFrame frame(nullptr, false);
    frame.resize(900, 650);
    frame.show();
    WorkbenchView& view = *frame.View();
    QDir().mkpath(env.Path("in"));
    QStringList files;
    for (int i = 0; i < 200; ++i) {
      files.append(DamagedCopy("mixed_pictures.odg", env.Path("in"), QStringLiteral("drawing%1.odg").arg(i)));
    }
    // The third file is gone when its turn comes: the job waits on its box, so closing and Stop are tried
    // there while the job certainly runs, however fast the machine gets through the other files.
    const QString gone = env.Path("in/gone.odg");
    files.insert(2, gone);
    view.AddSelectedFiles(files);

    bool runningThen = false;
    QString closeAnswer, stopQuestion;
    answers.OnMessage([&](const AnsweredMessage& message) {
      if (!message.text.startsWith(gone) || !closeAnswer.isEmpty()) return;
      runningThen = view.JobRunning() && view.Files()->RepairedMark(1) == 1;
      if (frame.close()) return;
      closeAnswer = answers.Texts().last();
      runningThen = runningThen && view.JobRunning();
      QTest::mouseClick(view.StopButton(), Qt::LeftButton);
      stopQuestion = answers.Texts().last();
    });
    QTest::mouseClick(view.findChild<QPushButton*>("repairFilesButton"), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }, 120000));
    answers.OnMessage(nullptr);
    QVERIFY(runningThen);
    QCOMPARE(closeAnswer, QStringLiteral("Please stop the running process before closing the application."));
    QCOMPARE(stopQuestion, QStringLiteral("Are you sure to stop the running process?"));
    QVERIFY(!frame.IsProcessing());
    QVERIFY(view.StopButton()->isHidden());
    QVERIFY(view.SaveCommandsAllowed());
    QVERIFY(view.FileCommandsAllowed());
    QCOMPARE(view.Files()->RepairedMark(files.size() - 1), 0);
    QVERIFY(view.Log()->toPlainText().contains(files.last() + QStringLiteral(" not Repaired....")));
  }

  // After Stop is confirmed the flag is clear while the worker still writes into the working folder;
  // Exit must not delete that folder under it, and no message of the job may come after the frame.
  void exitAfterAConfirmedStopWaitsForTheWorkerToEnd() {
    WindowTestEnvironment env;
    MessageAnswerer answers(kMessageResultYes);
    MainFrame frame(nullptr, false);
    frame.show();
    WorkbenchView& view = *frame.View();
    bool exitAsked = false;
    bool workerEndedWhenAsked = false;
    answers.OnMessage([&](const AnsweredMessage& message) {
      if (message.text != QStringLiteral("Do you really want to exit?")) return;
      exitAsked = true;
      workerEndedWhenAsked = !view.JobRunning();
    });
    view.AddSelectedFiles({BigEntryDrawing(env.Path("big.odg"), std::size_t{192} << 20)});
    view.RepairFiles();
    QVERIFY(WaitUntil([&] { return SomethingWrittenBelow(env.WorkingFolder()) || !view.JobRunning(); }));
    QVERIFY2(view.JobRunning(), "the worker must still be inside the entry");

    QTest::mouseClick(view.StopButton(), Qt::LeftButton);
    QVERIFY(!frame.IsProcessing());
    QVERIFY(frame.close());

    QVERIFY(exitAsked);
    QVERIFY2(workerEndedWhenAsked, "the exit question came while the worker still ran");
    QCOMPARE(answers.Texts().last(), QStringLiteral("Do you really want to exit?"));
    QVERIFY(!QFileInfo::exists(env.WorkingFolder()));
  }

  void stopAnsweredNoKeepsTheJobRunning() {
    WindowTestEnvironment env;
    MessageAnswerer answers(kMessageResultNo);
    MainFrame frame(nullptr, false);
    frame.show();
    WorkbenchView& view = *frame.View();
    QDir().mkpath(env.Path("in"));
    QStringList files;
    for (int i = 0; i < 60; ++i) files.append(DamagedCopy("mixed_pictures.odg", env.Path("in"), QStringLiteral("d%1.odg").arg(i)));
    view.AddSelectedFiles(files);
    view.RepairFiles();
    QVERIFY(WaitUntil([&] { return view.Files()->RepairedMark(0) == 1; }));
    QTest::mouseClick(view.StopButton(), Qt::LeftButton);
    QCOMPARE(answers.Texts().last(), QStringLiteral("Are you sure to stop the running process?"));
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }, 120000));
    QVERIFY(view.StopButton()->isEnabled());                    // No leaves the button as it was
    QCOMPARE(view.Files()->RepairedMark(files.size() - 1), 1);  // and the job ran to the end
  }
};

QTEST_MAIN(JobThreadTest)
#include "job_thread_test.moc"
