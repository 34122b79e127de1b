// The interface thread never waits on the worker: while a repair of many files keeps calling the
// window, a refused close and a confirmed Stop both go through, and the job ends in the repaired state.

#include <QDir>
#include <QPushButton>
#include <QTest>

#include "app/main_frame.h"
#include "window_support/window_test_support.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/workbench_view.h"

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
    view.AddSelectedFiles(files);

    QTest::mouseClick(view.findChild<QPushButton*>("repairFilesButton"), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return view.Files()->RepairedMark(1) == 1; }));
    QVERIFY(view.JobRunning());

    QVERIFY(!frame.close());
    QCOMPARE(answers.Texts().last(), QStringLiteral("Please stop the running process before closing the application."));
    QVERIFY(view.JobRunning());

    QTest::mouseClick(view.StopButton(), Qt::LeftButton);
    QCOMPARE(answers.Texts().last(), QStringLiteral("Are you sure to stop the running process?"));
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }, 120000));
    QVERIFY(!frame.IsProcessing());
    QVERIFY(view.StopButton()->isHidden());
    QVERIFY(view.SaveCommandsAllowed());
    QVERIFY(view.FileCommandsAllowed());
    QCOMPARE(view.Files()->RepairedMark(files.size() - 1), 0);
    QVERIFY(view.Log()->toPlainText().contains(files.last() + QStringLiteral(" not Repaired....")));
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
