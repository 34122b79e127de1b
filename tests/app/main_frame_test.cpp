// The main frame and its workbench driven through their widgets: the window's states across a repair
// and a save, the close handling, the menus' enabling and the keys.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "app/application_look.h"
#include "app/main_frame.h"
#include "salvage/zip_builder.h"
#include "window_support/window_test_support.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/picture_box.h"
#include "workbench/prompt_edit.h"
#include "workbench/wide_qstring.h"
#include "workbench/workbench_view.h"

#include <cstdio>
#include <unistd.h>

namespace {

// What the user can see and use in one moment.
struct StateSnapshot {
  // Expected snapshots are written as plain brace lists, so the order of these members matters:
  // swapping two flags would still compile and silently change what the tests expect.
  bool select, remove, repair, browse, save, media, destination;
  bool stopShown, stopEnabled;  // enabled counts only while shown
  ProgressRows rows;
  // The number of the message shown by the preview box: the tests expect 0 with an empty list, 1
  // once files are listed, 2 during a repair and 3 after it.
  int preview;
  bool processing;
  // The defaulted comparison takes in new members by itself, but Snapshot, toString and the
  // expected lists have to be extended by hand.
  bool operator==(const StateSnapshot&) const = default;
};

// Reads the whole state from the live widgets in one go, so that a single QCOMPARE can find a
// control that was left on or off by mistake.
StateSnapshot Snapshot(MainFrame& frame) {
  WorkbenchView& view = *frame.View();
  // The names must match the object names set in the view, because findChild gives null for an
  // unknown name and the result is used at once.
  auto enabled = [&](const char* name) { return view.findChild<QWidget*>(QLatin1String(name))->isEnabled(); };
  return {enabled("selectFilesButton"), enabled("removeFilesButton"), enabled("repairFilesButton"),
          enabled("browseButton"),      enabled("saveButton"),        enabled("mediaCheckBox"),
          enabled("destinationField"),  !view.StopButton()->isHidden(), !view.StopButton()->isHidden() && view.StopButton()->isEnabled(),
          view.VisibleProgressRows(),   view.Preview()->Message(),      frame.IsProcessing()};
}

}  // namespace

namespace QTest {
// QCOMPARE calls this specialisation to print both values when they differ. QTest frees the
// returned text with delete[], which is why it is made by qstrdup.
template <>
char* toString(const StateSnapshot& s) {
  // Each arg call fills the lowest number still open, so the calls must keep the order of the
  // placeholders; the flags print as 0 or 1.
  return qstrdup(QStringLiteral("select %1 remove %2 repair %3 browse %4 save %5 media %6 destination %7 stop %8/%9 "
                                "rows %10 preview %11 processing %12")
                     .arg(s.select).arg(s.remove).arg(s.repair).arg(s.browse).arg(s.save).arg(s.media)
                     .arg(s.destination).arg(s.stopShown).arg(s.stopEnabled).arg(int(s.rows)).arg(s.preview)
                     .arg(s.processing).toUtf8());
}
}  // namespace QTest

// Every test gets a fresh environment, answerer and shown frame from init, and cleanup takes them
// down after waiting for a running job. The tests act through widgets, keys or the view's own
// methods, then read back the controls, the log, the recorded messages and the files on disk. Jobs
// run beside the interface thread, so a test that starts one waits until JobRunning is false
// before it looks at the results.
class MainFrameTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // The environment and the answerer come before the frame, so that both are in place for
    // anything the frame does from its construction on.
    env_ = std::make_unique<WindowTestEnvironment>();
    answers_ = std::make_unique<MessageAnswerer>(kMessageResultOk);
    frame_ = std::make_unique<MainFrame>(nullptr, false);
    frame_->resize(1024, 700);
    frame_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    QDir().mkpath(env_->Path("in"));
    QDir().mkpath(env_->Path("out"));
  }
  void cleanup() {
    // A job still running uses the view and the working folder, so it has to end before either is
    // taken away. The rest goes in the reverse order of init.
    frame_->View()->WaitForJob();
    frame_.reset();
    answers_.reset();
    env_.reset();
  }

  void statesAcrossARepairAndASave() {
    WorkbenchView& view = *frame_->View();
    // With an empty list only selecting is possible, and neither Stop nor a progress row is shown.
    const StateSnapshot start{true, false, false, false, false, false, false, false, false, ProgressRows::None, 0, false};
    QCOMPARE(Snapshot(*frame_), start);

    const QStringList files{DamagedCopy("shapes_text.odg", env_->Path("in"), "one.odg"),
                            DamagedCopy("mixed_pictures.odg", env_->Path("in"), "two.odg")};
    view.AddSelectedFiles(files);
    // Listing files turns on Remove and Repair, while browsing, saving and the destination stay
    // off until a repair has been done.
    const StateSnapshot listed{true, true, true, false, false, false, false, false, false, ProgressRows::None, 1, false};
    QCOMPARE(Snapshot(*frame_), listed);
    QCOMPARE(view.Log()->toPlainText(), QStringLiteral("Select .odg file(s) to Repair...."));

    // The states inside a job are taken when its first log line arrives. The window shows a job's lines
    // in batches, so on files this small the job may have cleared the processing flag already; the job
    // counts as running until its last batch is shown.
    std::optional<StateSnapshot> during;
    auto connection = connect(view.Log()->document(), &QTextDocument::contentsChanged, this, [&] {
      // This runs at each change of the log. An emptied log is passed over, and after the first
      // snapshot the later lines leave it alone.
      if (during || view.Log()->toPlainText().isEmpty()) return;
      during = Snapshot(*frame_);
      during->processing = during->processing || view.JobRunning();
    });
    QTest::mouseClick(view.findChild<QPushButton*>("repairFilesButton"), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }));
    // During a repair every command is off and only Stop is shown and usable, with both progress
    // rows visible.
    const StateSnapshot repairing{false, false, false, false, false, false, false, true, true, ProgressRows::Both, 2, true};
    QVERIFY(during);
    QCOMPARE(*during, repairing);
    // The repair turns on all seven controls at once and hides Stop and the progress rows again.
    const StateSnapshot repaired{true, true, true, true, true, true, true, false, false, ProgressRows::None, 3, false};
    QCOMPARE(Snapshot(*frame_), repaired);
    QCOMPARE(view.Files()->RepairedMark(0), 1);
    QCOMPARE(view.Files()->RepairedMark(1), 1);
    const QString log = view.Log()->toPlainText();
    const int first = log.indexOf(files[0] + QStringLiteral("  Repaired...."));
    const int second = log.indexOf(files[1] + QStringLiteral("  Repaired...."));
    // indexOf gives -1 for a missing text, so this one condition proves that both lines are there
    // and that the files were taken in list order.
    QVERIFY2(first >= 0 && second > first, qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Repairing process completed....")));

    // Emptying the snapshot arms the connected lambda again, so the same code catches the first
    // log line of the save.
    during.reset();
    view.Destination()->SetText(env_->Path("out"));
    QTest::mouseClick(view.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }));
    // The lambda holds references to locals of this test, so it must be cut off before they go out
    // of scope.
    disconnect(connection);
    // A save shows only the total row, and the preview keeps message 3 from the repair.
    const StateSnapshot saving{false, false, false, false, false, false, false, true, true, ProgressRows::TotalOnly, 3, true};
    QVERIFY(during);
    QCOMPARE(*during, saving);
    QCOMPARE(Snapshot(*frame_), repaired);  // the saved state enables what the repaired state does
    // The saved file gets the prefix ODREP_, while the folder with the pictures is named after the
    // source file without that prefix.
    QVERIFY(QFileInfo(env_->Path("out/ODREP_one.odg")).isFile());
    QVERIFY(QFileInfo(env_->Path("out/ODREP_two.odg")).isFile());
    QVERIFY(QFileInfo(env_->Path("out/two.odg_MediaContent")).isDir());
    const QString saveLog = view.Log()->toPlainText();
    QVERIFY(saveLog.indexOf(files[0] + QStringLiteral(" saving of file done....")) <
            saveLog.indexOf(files[1] + QStringLiteral(" saving of file done....")));
    QVERIFY(answers_->Texts().last().startsWith(QStringLiteral("File(s) saving process has been completed.")));
  }

  void removingTheLastRowReturnsToTheStartState() {
    WorkbenchView& view = *frame_->View();
    // This file was never created: listing a path does not need it to exist.
    view.AddSelectedFiles({env_->Path("in/a.odg")});
    view.Destination()->SetText(env_->Path("out"));
    view.Files()->selectAll();
    view.RemoveFiles();
    QCOMPARE(view.Files()->RowCount(), 0);
    QCOMPARE(view.Preview()->Message(), 0);
    // Removing the last row also clears the destination, and the prompt must not appear in the
    // emptied field.
    QCOMPARE(view.Destination()->Text(), QString());
    QVERIFY(!view.Destination()->PromptShowing());
    QVERIFY(!view.FileCommandsAllowed());
    QCOMPARE(view.Log()->toPlainText(), QStringLiteral("Click Select files to select .odg file(s) to repair...."));
  }

  void closeIsRefusedWhileAJobRuns() {
    // Only the flag is set and no worker is started; the flag alone has to be enough to refuse the
    // close.
    frame_->SetProcessing(true);
    QVERIFY(!frame_->close());
    QVERIFY(frame_->isVisible());
    QCOMPARE(answers_->Texts(), QStringList{QStringLiteral("Please stop the running process before closing the application.")});
    QCOMPARE(answers_->Messages().back().style, kMessageInformation);
    frame_->SetProcessing(false);
  }

  void closeAsksAndClearsTheWorkingFolderOnYes() {
    // The working folder is given some content, so that the later check covers removing a folder
    // that is not empty.
    QDir().mkpath(env_->WorkingFolder() + QStringLiteral("/one.odg0"));
    // No is tried first, because it has to leave both the frame and the working folder as they
    // were for the second close.
    answers_->Answer(kMessageResultNo);
    QVERIFY(!frame_->close());
    QCOMPARE(answers_->Messages().back().text, QStringLiteral("Do you really want to exit?"));
    QCOMPARE(answers_->Messages().back().style, kMessageQuestion);
    QVERIFY(QFileInfo(env_->WorkingFolder()).isDir());

    answers_->Answer(kMessageResultYes);
    QVERIFY(frame_->close());
    QVERIFY(!QFileInfo::exists(env_->WorkingFolder()));
  }

  void closingFromMinimizedRestoresMaximized() {
    // The close is answered with No, so the frame lives on and its state can be read: it has to
    // come back maximized, not merely restored.
    frame_->showMinimized();
    answers_->Answer(kMessageResultNo);
    frame_->close();
    QVERIFY(frame_->windowState() & Qt::WindowMaximized);
  }

  void menusFollowTheViewsFlags() {
    WorkbenchView& view = *frame_->View();
    QVERIFY(frame_->Action(Command::kSelectFiles)->isEnabled());
    QVERIFY(!frame_->Action(Command::kRemoveFiles)->isEnabled());
    QVERIFY(!frame_->Action(Command::kSaveFiles)->isEnabled());
    // The view's flags are set directly, with no files and no job, to show that the actions depend
    // on these flags alone.
    view.EnableFileCommands(true);
    view.EnableSaveCommands(true);
    // Selecting has a flag of its own, so it can be off while the other commands are on.
    view.SetSelectAllowed(false);
    QVERIFY(!frame_->Action(Command::kSelectFiles)->isEnabled());
    QVERIFY(frame_->Action(Command::kRemoveFiles)->isEnabled());
    QVERIFY(frame_->Action(Command::kRepairFiles)->isEnabled());
    QVERIFY(frame_->Action(Command::kBrowseFolder)->isEnabled());
    QVERIFY(frame_->Action(Command::kSaveFiles)->isEnabled());
    // Names are the words, without a key hint after a tab.
    QCOMPARE(frame_->Action(Command::kRemoveFiles)->text(), QStringLiteral("&Remove File(s)"));
    for (QAction* action : frame_->findChildren<QAction*>()) QVERIFY2(!action->text().contains(QLatin1Char('\t')), qPrintable(action->text()));
    QCOMPARE(frame_->Action(Command::kRemoveFiles)->statusTip(), QStringLiteral("Remove .odg file(s) from the list"));
    QCOMPARE(frame_->Action(Command::kRemoveFiles)->toolTip(), QStringLiteral("Remove file(s)"));
  }

  void ctrlOSelectsFiles() {
    const QString file = DamagedCopy("shapes_text.odg", env_->Path("in"), "picked.odg");
    // The answer is prepared before the key press, because the key opens a modal dialog and
    // returns only when that has been closed.
    AnswerNextFileDialog({file});
    QTest::keyClick(frame_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(frame_->View()->Files()->RowCount(), 1);
    QCOMPARE(frame_->View()->Files()->RowText(0), file);
  }

  void ctrlSSavesOnlyWhileSaveIsAllowed() {
    WorkbenchView& view = *frame_->View();
    view.AddSelectedFiles({DamagedCopy("shapes_text.odg", env_->Path("in"), "k.odg")});
    // A file is listed and a destination is set, so the missing permission to save is all that can
    // stop the first Ctrl+S.
    view.Destination()->SetText(env_->Path("out"));
    QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!view.JobRunning());
    QVERIFY(!QFileInfo::exists(env_->Path("out/ODREP_k.odg")));

    view.RepairFiles();
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }));
    QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }));
    QVERIFY(QFileInfo(env_->Path("out/ODREP_k.odg")).isFile());
    QCOMPARE(view.Files()->RowCount(), 1);  // neither removed nor repaired again
  }

  void logoKeepsItsPlaceAndNamesItself() {
    frame_->resize(900, 600);
    // The logo keeps its distance from the right edge: it starts at 900 - 250 = 650 and, being 245
    // wide, ends 5 pixels before the edge.
    QCOMPARE(frame_->Logo()->geometry(), QRect(900 - 250, 28, 245, 50));
    QTest::mouseMove(frame_->Logo());
    QCOMPARE(frame_->MessagePane()->text(), QStringLiteral("Odrevo"));
    QCOMPARE(frame_->Logo()->cursor().shape(), Qt::PointingHandCursor);
  }

  void hoverPutsAControlsTextIntoTheStatusBar() {
    WorkbenchView& view = *frame_->View();
    QTest::mouseMove(view.findChild<QPushButton*>("exitButton"));
    QCOMPARE(frame_->MessagePane()->text(), QStringLiteral("Exit"));
    // The preview box has no status text, so moving onto it must clear the text of the button and
    // not leave it standing.
    QTest::mouseMove(view.Preview());
    QCOMPARE(frame_->MessagePane()->text(), QString());
  }

  // Text of several lines (the log, the instructions) shows as one line, cut to the pane.
  void theStatusBarShowsOneLine() {
    const QFontMetrics metrics = frame_->MessagePane()->fontMetrics();
    // A carriage return with its line feed, a line feed followed by a blank, and the paragraph
    // separator U+2029 each become a single space. The pane is wide enough here that nothing is
    // cut.
    QCOMPARE(OneStatusLine(QStringLiteral("first\r\nsecond\n third\u2029fourth"), metrics, 500),
             QStringLiteral("first second third fourth"));
    const QString longText = QString(400, QLatin1Char('x'));
    QVERIFY(metrics.horizontalAdvance(OneStatusLine(longText, metrics, 200)) <= 200);
    // Several lines in the pane would make the status bar taller and shift the layout, so its
    // height is compared before and after.
    const int before = frame_->statusBar()->height();
    frame_->ShowStatusText(QStringLiteral("one\ntwo\nthree\nfour"));
    QVERIFY(!frame_->MessagePane()->text().contains(QLatin1Char('\n')));
    // A change of layout is carried out through posted events, so these must run before the height
    // is read again.
    QCoreApplication::processEvents();
    QCOMPARE(frame_->statusBar()->height(), before);
  }

  void captionSizeAndPanes() {
    QCOMPARE(frame_->windowTitle(), QStringLiteral("Odrevo - v1.0"));
    QCOMPARE(frame_->minimumSize(), QSize(650, 450));
    QCOMPARE(frame_->MessagePane()->width(), 500);
    QCOMPARE(frame_->MessagePane()->text(), QStringLiteral("Odrevo"));
  }

  void missingHelpShowsTheNotFoundMessage() {
    // The test environment has no help file, so the command ends in this message; the blank at its
    // end is part of the text.
    frame_->SoftwareHelp();
    QCOMPARE(answers_->Texts(), QStringList{QStringLiteral("Odrevo help file not found, please re-install the software. ")});
  }

  void f1OpensTheHelpAndCtrlQExitsThroughTheCloseHandling() {
    // Each box runs its own window; as a window manager does, the frame is active again once it is gone.
    const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
      frame_->activateWindow();
      // Window shortcuts are matched only in the active window, so a key sent too early would be
      // lost.
      QVERIFY(QTest::qWaitForWindowActive(frame_.get()));
      QTest::keyClick(frame_.get(), key, modifiers);
    };
    press(Qt::Key_F1, Qt::NoModifier);
    QCOMPARE(answers_->Texts(), QStringList{QStringLiteral("Odrevo help file not found, please re-install the software. ")});
    // Ctrl+Q is pressed in three situations: refused while processing, answered with No, and
    // answered with Yes. Only the last one closes the frame.
    frame_->SetProcessing(true);
    press(Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(answers_->Texts().last(), QStringLiteral("Please stop the running process before closing the application."));
    QVERIFY(frame_->isVisible());
    frame_->SetProcessing(false);
    answers_->Answer(kMessageResultNo);
    press(Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(answers_->Texts().last(), QStringLiteral("Do you really want to exit?"));
    QVERIFY(frame_->isVisible());
    answers_->Answer(kMessageResultYes);
    press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!frame_->isVisible());
  }

  void theLogoOpensTheHomePageOnTheLeftButtonOnly() {
    // A stand-in xdg-open that only notes that it ran, alone on PATH.
    const QString bin = env_->Path("bin");
    QDir().mkpath(bin);
    // The script writes its first argument into this file, so the mere existence of the file shows
    // that the opener has run.
    const QString record = env_->Path("opened");
    QFile script(bin + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (bin + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    QTest::mouseClick(frame_->Logo(), Qt::RightButton);
    QTest::mouseClick(frame_->Logo(), Qt::MiddleButton);
    // The opener is a separate process, so its absence can only be judged after giving it time to
    // leave a trace.
    QTest::qWait(300);
    QVERIFY(!QFileInfo::exists(record));
    QTest::mouseClick(frame_->Logo(), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return QFileInfo::exists(record); }, 10000));
    qputenv("PATH", path);
  }

  void handedFilesWaitUntilSelectingIsPossible() {
    WorkbenchView& view = *frame_->View();
    view.AddSelectedFiles({QStringLiteral("/d/a.odg")});
    frame_->showMinimized();
    // Selecting is switched off by hand, which keeps the handed files waiting for as long as the
    // test wants.
    view.SetSelectAllowed(false);  // as during a job
    // One path is new and the other differs from the listed /d/a.odg only in case, which has to
    // count as the same file.
    frame_->ListHandedFiles({QStringLiteral("/d/b.odg"), QStringLiteral("/d/A.odg")});
    // The frame comes up at once, although the files themselves still have to wait.
    QVERIFY(!frame_->isMinimized());
    QTest::qWait(500);
    QCOMPARE(view.Files()->RowCount(), 1);
    view.SetSelectAllowed(true);
    // Nothing hands the files over again: allowing selection is enough for the waiting ones to be
    // listed. The count becomes 2 and not 3, because the duplicate is only reported.
    QVERIFY(WaitUntil([&] { return view.Files()->RowCount() == 2; }, 5000));
    QCOMPARE(view.Files()->RowText(1), QStringLiteral("/d/b.odg"));
    QCOMPARE(answers_->Texts(), QStringList{QStringLiteral("/d/A.odgalready exist in the list.")});
    QVERIFY(view.FileCommandsAllowed());
  }

  // In every look each text reads at 4.5:1 at least on what it is drawn on: the look's own pairs (the
  // menu bar's text on the frame among them) and the workbench's labels and check box on its body.
  void everyLookGivesTextEnoughContrast() {
    for (int look = 210; look <= 218; ++look) {
      frame_->ApplyLook(look);
      const QPalette palette = frame_->menuBar()->palette();
      // These pairs name palette roles, so the same list can be checked against the palette of
      // each look.
      for (const TextOnBackground& pair : TextPairs()) {
        const double ratio = ContrastRatio(palette.color(pair.text), palette.color(pair.background));
        QVERIFY2(ratio >= kTextContrast, qPrintable(QStringLiteral("look %1, %2: %3").arg(look).arg(pair.name).arg(ratio)));
      }
      for (QWidget* widget : frame_->View()->findChildren<QWidget*>()) {
        // Only labels and check boxes that fill their own background are measured, because for the
        // others the Window colour of their palette need not be what lies behind the text.
        if (!(qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget)) || !widget->autoFillBackground()) continue;
        const QPalette own = widget->palette();
        const double ratio = ContrastRatio(own.color(QPalette::Active, QPalette::WindowText), own.color(QPalette::Window));
        QVERIFY2(ratio >= kTextContrast,
                 qPrintable(QStringLiteral("look %1, %2: %3").arg(look).arg(widget->objectName()).arg(ratio)));
      }
    }
    // The loop ends with look 218, so the default is put back for whatever runs next.
    frame_->ApplyLook(kDefaultLook);
  }

  // A name whose bytes are not UTF-8 is repaired and saved under the same bytes; a listed file that is
  // gone gets a box that names it, and the closing message counts what was and was not saved.
  void aNameThatIsNotUtf8IsRepairedAndSaved() {
    WorkbenchView& view = *frame_->View();
    const QByteArray folder = QFile::encodeName(env_->Path("in"));
    // The bytes FF and FE never occur in valid UTF-8, so a conversion that assumes UTF-8 could not
    // bring this name back.
    const QByteArray badName = folder + "/bad\xff\xfename.odg";
    const QString plain = DamagedCopy("shapes_text.odg", env_->Path("in"), "plain.odg");
    // The rename goes through the C call with raw bytes, so the odd name reaches the disk exactly
    // as written here.
    QCOMPARE(::rename(QFile::encodeName(plain).constData(), badName.constData()), 0);
    const QString bad = FileNameFromBytes(badName);
    // The angle brackets check the escaping: the box shows markup, so an unescaped <b> would
    // vanish from the name and turn text bold.
    const QString gone = env_->Path("in/gone <b>.odg");
    view.AddSelectedFiles({bad, gone});
    QCOMPARE(view.Files()->RowCount(), 2);

    QTest::mouseClick(view.findChild<QPushButton*>("repairFilesButton"), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }));
    QCOMPARE(view.Files()->RepairedMark(0), 1);
    // The missing file stays unmarked, but it does not keep the job from finishing or the other
    // file from being repaired.
    QCOMPARE(view.Files()->RepairedMark(1), 0);
    QCOMPARE(answers_->Texts(), QStringList{gone.toHtmlEscaped() + QStringLiteral(": No such file or directory")});
    QVERIFY(view.RequestPreview(0) == 1 || view.Preview()->Message() == 4);

    view.Destination()->SetText(env_->Path("out"));
    QTest::mouseClick(view.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }));
    const QByteArray saved = QFile::encodeName(env_->Path("out")) + "/ODREP_bad\xff\xfename.odg";
    // The check uses the raw bytes again, so a name that was changed on the way would not be
    // found.
    QCOMPARE(::access(saved.constData(), F_OK), 0);
    // Both listed files are counted: the repaired one as saved and the missing one as not saved.
    QVERIFY(answers_->Texts().last().endsWith(QStringLiteral("<br>1 file(s) saved, 1 not saved.")));
    QVERIFY(answers_->Texts().last().contains(QStringLiteral("<a href=")));
  }

  // An entry named in UTF-8 (as LibreOffice names pictures) is shown in the log as its characters and
  // written to the working folder under them.
  void anEntryNamedInUtf8IsShownAndWrittenAsItsCharacters() {
    WorkbenchView& view = *frame_->View();
    ZipBuilder zip;
    zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
    const Bytes data = BytesOf("kept as found");
    const auto size = static_cast<std::uint32_t>(data.size());
    // Flag 0x800 is the zip format's mark for a name in UTF-8. The checksum given does not belong
    // to the data, which makes the repair log a line with the entry's name. The literal is split
    // before the e because e is a hex digit and would otherwise be read as part of \x9F.
    zip.Header("Pictures/Grafik_Gr\xC3\xB6\xC3\x9F" "e_\xC3\xA9.png", {0, 0x800, size, size, {}, 0x12345678}, data);
    const QString file = env_->Path("in/names.odg");
    WriteFileBytes(file.toStdString(), zip.bytes());
    view.AddSelectedFiles({file});

    QTest::mouseClick(view.findChild<QPushButton*>("repairFilesButton"), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !view.JobRunning(); }));
    const QString log = view.Log()->toPlainText();
    // The log shows the entry's path with a backslash, while on disk the same entry lies in a real
    // subfolder.
    QVERIFY2(log.contains(file + QStringLiteral(" Pictures\\Grafik_Gr\u00F6\u00DFe_\u00E9.png does not match its checksum")),
             qPrintable(log));
    // U+00C3 is what the first byte of these two-byte characters would turn into if the name were
    // read one byte at a time.
    QVERIFY2(!log.contains(QStringLiteral("\u00C3")), qPrintable(log));
    const QByteArray pictures = QFile::encodeName(env_->WorkingFolder()) + "/names.odg0/Pictures/";
    QCOMPARE(::access((pictures + "Grafik_Gr\xC3\xB6\xC3\x9F" "e_\xC3\xA9.png").constData(), F_OK), 0);
  }

  void theFileDialogOpensInTheMiddleOfTheFrame() {
    // A maximized frame fills the available screen area, so the middle of that area can stand for
    // the middle of the frame.
    frame_->showMaximized();
    QRect dialogBox;
    OnNextModal<QFileDialog>([&](QFileDialog* dialog) {
      dialogBox = dialog->frameGeometry();
      // The dialog is closed here, since SelectFilesCommand does not return before that.
      dialog->reject();
    });
    frame_->SelectFilesCommand();
    // A default QRect is not valid, so this fails if no dialog ever came up.
    QVERIFY(dialogBox.isValid());
    const QPoint middle = frame_->screen()->availableGeometry().center();
    // The two offsets are added together, so being off by 2 pixels both across and down is still
    // accepted.
    QVERIFY2((dialogBox.center() - middle).manhattanLength() <= 4,
             qPrintable(QStringLiteral("dialog %1,%2 %3x%4").arg(dialogBox.x()).arg(dialogBox.y()).arg(dialogBox.width()).arg(dialogBox.height())));
  }

 private:
  std::unique_ptr<WindowTestEnvironment> env_;
  std::unique_ptr<MessageAnswerer> answers_;
  // The frame is declared last, so even without cleanup it would be destroyed first, before the
  // answerer and the environment.
  std::unique_ptr<MainFrame> frame_;
};

// The macro supplies main with a QApplication, and the include below is needed because a class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
