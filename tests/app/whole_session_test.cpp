// A whole session in the real window, driven through its widgets as a user would: the start-up file
// dialog takes three damaged drawings, Repair, a click on a row shows its thumbnail, the folder dialog
// picks a destination, Save with media, and Exit clears the working folder. Runs on a real X display
// (Xvfb) where one is available, else offscreen.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "app/main_frame.h"
#include "app/odrevo_application.h"
#include "window_support/window_test_support.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/picture_box.h"
#include "workbench/prompt_edit.h"
#include "workbench/workbench_view.h"

// Drives one user session through the main window and checks widgets, files on disk and the log
// along the way. It is a single test because later steps use what earlier ones leave: Save needs
// the repaired rows and the chosen destination, and the exit check needs a working folder that was
// in use. Dialog answers are queued before the call or click that opens the dialog. Repair and
// Save run as jobs, so their results are read after WaitUntil has seen the job end.
class WholeSessionTest : public QObject {
  Q_OBJECT
 private slots:
  void selectRepairPreviewBrowseSaveExit() {
    WindowTestEnvironment env;
    MessageAnswerer answers(kMessageResultYes);
    QDir().mkpath(env.Path("in"));
    QDir().mkpath(env.Path("out"));
    const QStringList files{DamagedCopy("shapes_text.odg", env.Path("in"), "shapes.odg", 3),
                            DamagedCopy("mixed_pictures.odg", env.Path("in"), "mixed.odg"),
                            DamagedCopy("chart_streamed.odg", env.Path("in"), "chart.odg")};

    auto* app = static_cast<OdrevoApplication*>(qApp);
    AnswerNextFileDialog(files);
    QCOMPARE(app->StartUp({}), StartOutcome::kRun);
    MainFrame& frame = *app->Frame();
    WorkbenchView& view = *frame.View();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(WaitUntil([&] { return view.Files()->RowCount() == 3; }, 20000));
    QVERIFY(frame.windowState() & Qt::WindowMaximized);

    QTest::mouseClick(view.findChild<QPushButton*>("repairFilesButton"), Qt::LeftButton);
    // The repair marks are read after this wait, which needs both the job to be over and the save
    // commands to be enabled.
    QVERIFY(WaitUntil([&] { return !view.JobRunning() && view.SaveCommandsAllowed(); }));
    for (int row = 0; row < 3; ++row) QCOMPARE(view.Files()->RepairedMark(row), 1);

    FileList* list = view.Files();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QVERIFY(QFileInfo(env.WorkingFolder() + QStringLiteral("/shapes.odg0/Thumbnails/thumbnail.png")).isFile());
    QVERIFY2(view.Preview()->HasPicture(), qPrintable(QString::number(view.Preview()->Message())));

    AnswerNextFileDialog({env.Path("out")});
    QTest::mouseClick(view.findChild<QPushButton*>("browseButton"), Qt::LeftButton);
    // Both sides go through canonicalPath so that a symbolic link or a different spelling of the
    // same folder does not fail the comparison.
    QCOMPARE(QDir(view.Destination()->Text()).canonicalPath(), QDir(env.Path("out")).canonicalPath());
    QVERIFY(view.MediaCheck()->isChecked());

    QTest::mouseClick(view.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    // Saving was already allowed before the click, so here it is JobRunning that holds the wait
    // back.
    QVERIFY(WaitUntil([&] { return !view.JobRunning() && view.SaveCommandsAllowed(); }));
    for (const QString& name : {QStringLiteral("shapes.odg"), QStringLiteral("mixed.odg"), QStringLiteral("chart.odg")}) {
      QVERIFY2(QFileInfo(env.Path("out/ODREP_" + name)).isFile(), qPrintable(name));
    }
    QVERIFY(QFileInfo(env.Path("out/mixed.odg_MediaContent")).isDir());
    const QString log = view.Log()->toPlainText();
    // The log names a drawing by the same string the start-up dialog was given, while the saved
    // copies above are found by bare name with the ODREP_ prefix.
    for (const QString& file : files) {
      QVERIFY2(log.contains(file + QStringLiteral(" saving of file starts....")), qPrintable(log));
      QVERIFY(log.contains(file + QStringLiteral(" saving of file done....")));
    }
    QVERIFY(log.contains(QStringLiteral("Saving processing completed....")));
    // This has to be read before Exit is clicked, because the exit question then becomes the last
    // text.
    QVERIFY(answers.Texts().last().startsWith(QStringLiteral("File(s) saving process has been completed.")));

    QTest::mouseClick(view.findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    QCOMPARE(answers.Texts().last(), QStringLiteral("Do you really want to exit?"));
    QVERIFY(!frame.isVisible());
    QVERIFY(!QFileInfo::exists(env.WorkingFolder()));
  }
};

int main(int argc, char** argv) {
  // The test casts qApp to OdrevoApplication, so the application object must have this type and
  // exist before qExec runs.
  OdrevoApplication app(argc, argv);
  WholeSessionTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "whole_session_test.moc"
