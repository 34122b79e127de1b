// The workbench's commands on the file list: selection and its duplicate check, removal of rows with
// their per-file folders, drops, and the preview a row asks for.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "window_support/window_test_support.h"
#include "workbench/document_files.h"
#include "archive/builtin_resources.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/picture_box.h"
#include "workbench/prompt_edit.h"
#include "workbench/workbench_view.h"

// Exercises a live WorkbenchView through its own calls and through Qt events sent to it, then
// reads the outcome from the list rows, the preview's message number, the log, the host's status
// text and the disk. What ties list and disk together is the folder naming: a row's results lie in
// the working folder under its file name followed by its row index, so "/d/r3.odg" in row 3 owns
// "r3.odg3". Tests mostly make such folders by hand instead of repairing, and list paths that need
// not exist. One test runs a real repair and save, waiting for each job to end before it goes on.
// Later tests cover pointer and key input, looks, accessible names and tab order.
class FileCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function and again for each data row, so rows, folders and
  // recorded messages never carry over. The environment and the message answerer are made before
  // the view, so they are in place for whatever it does from its construction on.
  void init() {
    env_ = std::make_unique<WindowTestEnvironment>();
    // Answers message boxes with OK so that none blocks the run, and keeps their text and style
    // for the tests to read.
    answers_ = std::make_unique<MessageAnswerer>(kMessageResultOk);
    view_ = std::make_unique<WorkbenchView>(host_);
    view_->resize(900, 600);
    // Nothing waits here for the window to appear; the test that needs keyboard focus waits for
    // activation itself.
    view_->show();
  }
  // Undoes init() in reverse: the view goes first, while the answerer and the environment it ran
  // with still exist.
  void cleanup() {
    view_.reset();
    answers_.reset();
    env_.reset();
  }

  // The duplicate check compares whole paths without regard to case, and a hit skips just that
  // file: plan.ODG is dropped, new.odg after it still becomes row 2. The message quotes the path
  // as newly selected, not the spelling already in the list.
  void aDuplicateDifferingOnlyInCaseIsReportedAndSkipped() {
    view_->AddSelectedFiles({QStringLiteral("/data/Plan.odg"), QStringLiteral("/data/other.odg")});
    view_->AddSelectedFiles({QStringLiteral("/data/plan.ODG"), QStringLiteral("/data/new.odg")});
    QCOMPARE(view_->Files()->RowCount(), 3);
    QCOMPARE(view_->Files()->RowText(2), QStringLiteral("/data/new.odg"));
    QCOMPARE(answers_->Texts(), QStringList{QStringLiteral("/data/plan.ODGalready exist in the list.")});
    QCOMPARE(answers_->Messages()[0].style, 64);
  }

  // SetListReplace() works once: the next selection empties the list and deletes the working
  // folder, and the selection after that appends again, which is why c.odg makes two rows.
  void aSelectionAfterARepairReplacesTheListAndTheWorkingFolder() {
    view_->AddSelectedFiles({QStringLiteral("/data/a.odg")});
    // Stands in for the results of a repair of row 0.
    QDir().mkpath(env_->WorkingFolder() + QStringLiteral("/a.odg0"));
    view_->SetListReplace();
    view_->AddSelectedFiles({QStringLiteral("/data/b.odg")});
    QCOMPARE(view_->Files()->RowCount(), 1);
    QVERIFY(!QFileInfo::exists(env_->WorkingFolder()));
    view_->AddSelectedFiles({QStringLiteral("/data/c.odg")});
    QCOMPARE(view_->Files()->RowCount(), 2);  // the next selection appends
  }

  void aLargeSelectionThroughTheDialogIsTakenWhole() {
    QStringList paths;
    for (int i = 0; i < 150; ++i) {
      // Padding to three digits makes name order equal number order, so row 149 is "drawing
      // 149.odg" even if the paths get sorted on the way.
      paths.append(env_->Path(QStringLiteral("drawing %1.odg").arg(i, 3, 10, QLatin1Char('0'))));
      QFile(paths.last()).open(QIODevice::WriteOnly);
    }
    // The answer has to be set before SelectFiles(), which asks for it during the call.
    AnswerNextFileDialog(paths);
    view_->SelectFiles();
    QCOMPARE(view_->Files()->RowCount(), 150);
    QCOMPARE(QFileInfo(view_->Files()->RowText(149)).fileName(), QStringLiteral("drawing 149.odg"));
    QCOMPARE(view_->Preview()->Message(), 1);
  }

  // An empty answer stands for Cancel. It must neither clear the list nor touch the results
  // already in the working folder.
  void cancellingTheDialogChangesNothing() {
    view_->AddSelectedFiles({QStringLiteral("/data/a.odg")});
    QDir().mkpath(env_->WorkingFolder() + QStringLiteral("/a.odg0"));
    AnswerNextFileDialog({});
    view_->SelectFiles();
    QCOMPARE(view_->Files()->RowCount(), 1);
    QVERIFY(QFileInfo(env_->WorkingFolder() + QStringLiteral("/a.odg0")).isDir());
  }

  // Removing rows shifts the indices of those below, so their folders have to be renamed to match.
  // With rows 1, 2 and 4 gone, r0 stays at 0 and r3 goes from 3 to 1, so r3.odg3 must become
  // r3.odg1, and the folders of the removed rows must disappear.
  void removingSelectedRowsMovesTheFoldersOfTheRowsBelowWithThem() {
    const QStringList paths{"/d/r0.odg", "/d/r1.odg", "/d/r2.odg", "/d/r3.odg", "/d/r4.odg"};
    view_->AddSelectedFiles(paths);
    // Folders as a repair left them: the file name and the row's index, each holding its row's name.
    for (int row = 0; row < paths.size(); ++row) {
      const QString folder = env_->WorkingFolder() + QStringLiteral("/r%1.odg%1").arg(row);
      QDir().mkpath(folder);
      QFile mark(folder + QStringLiteral("/row"));
      mark.open(QIODevice::WriteOnly);
      mark.write(QByteArray::number(row));
    }
    // Two neighbouring rows and the last one: r3 has to move up by two, so code that shifts by
    // one, or that uses indices already changed by an earlier removal, gives a wrong name.
    for (int row : {1, 2, 4}) view_->Files()->topLevelItem(row)->setSelected(true);
    view_->RemoveFiles();

    QCOMPARE(view_->Files()->RowCount(), 2);
    QCOMPARE(view_->Files()->RowText(0), QStringLiteral("/d/r0.odg"));
    QCOMPARE(view_->Files()->RowText(1), QStringLiteral("/d/r3.odg"));
    QStringList left = QDir(env_->WorkingFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    // Each remaining row finds its own results under its new index.
    QCOMPARE(left, (QStringList{"r0.odg0", "r3.odg1"}));
    // The mark still says 3, so this is the old folder renamed and not an empty one made under the
    // new name.
    QFile moved(env_->WorkingFolder() + QStringLiteral("/r3.odg1/row"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray("3"));
    QCOMPARE(view_->Preview()->Message(), 3);
  }

  // A real repair, then Remove of a middle row: every row below still previews and saves.
  void rowsBelowARemovedRowKeepTheirPreviewAndSave() {
    QDir().mkpath(env_->Path("in"));
    QStringList files;
    for (const char* name : {"first.odg", "middle.odg", "below.odg", "last.odg"})
      files.append(DamagedCopy("mixed_pictures.odg", env_->Path("in"), QString::fromLatin1(name), 2));
    view_->AddSelectedFiles(files);
    view_->RepairFiles();
    // The repair is a job that may still be running when RepairFiles() returns, so the folders can
    // be relied on only after it ends.
    QVERIFY(WaitUntil([&] { return !view_->JobRunning(); }));

    view_->Files()->topLevelItem(1)->setSelected(true);
    view_->RemoveFiles();
    QCOMPARE(view_->Files()->RowCount(), 3);
    // Rows 1 and 2 were 2 and 3 during the repair. They find a picture only if below.odg2 became
    // below.odg1 and last.odg3 became last.odg2.
    for (int row = 0; row < 3; ++row) {
      QCOMPARE(view_->RequestPreview(row), 1);
      QVERIFY2(view_->Preview()->HasPicture(), qPrintable(view_->Files()->RowText(row)));
    }

    QDir().mkpath(env_->Path("out"));
    view_->Destination()->SetText(env_->Path("out"));
    view_->SaveFiles();
    QVERIFY(WaitUntil([&] { return !view_->JobRunning(); }));
    QStringList saved = QDir(env_->Path("out")).entryList({QStringLiteral("ODREP_*")}, QDir::Files);
    // Sorted here so that the comparison does not depend on the order in which the folder is
    // listed. The removed middle.odg must not be among the saved files.
    saved.sort();
    QCOMPARE(saved, (QStringList{"ODREP_below.odg", "ODREP_first.odg", "ODREP_last.odg"}));
    QVERIFY(!view_->Log()->toPlainText().contains(QStringLiteral("not saved")));
  }

  void removingWithNothingSelectedSaysSo() {
    view_->AddSelectedFiles({QStringLiteral("/d/a.odg")});
    view_->RemoveFiles();
    QCOMPARE(answers_->Texts(), QStringList{QStringLiteral("No file(s) selected to remove.")});
    QCOMPARE(view_->Files()->RowCount(), 1);
  }

  // The order counts: a Qt file dialog starts on the first of its name filters.
  void theFileDialogOffersDrawingsFirstThenEveryOpenDocumentFile() {
    QCOMPARE(SelectFilesNameFilters(),
             (QStringList{QStringLiteral("Draw File (*.odg)"),
                          QStringLiteral("OpenDocument files (*.odt *.ods *.odp *.odg *.ott *.ots *.otp *.otg)")}));
  }

  // The preview column is the message number after the drop: 1 once an empty list has received
  // rows, 3 where the list already had rows and the message set beforehand must stay, 0 where no
  // row was taken.
  void drops_data() {
    QTest::addColumn<QStringList>("listed");  // rows before the drop
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("preview");
    QTest::newRow("two drawings, in drop order, onto the empty list")
        << QStringList{} << QStringList{"/d/b.odg", "/d/a.odg"} << QStringList{"/d/b.odg", "/d/a.odg"} << 1;
    // A drop compares extensions with regard to case, so .ODG adds no row.
    QTest::newRow("capitalised extension") << QStringList{} << QStringList{"/d/LOUD.ODG"} << QStringList{} << 0;
    // The extension is found in the folder's name, not at the end of the path, and the text file
    // is listed all the same.
    QTest::newRow("a folder named x.odg")
        << QStringList{} << QStringList{"/d/x.odg/notes.txt"} << QStringList{"/d/x.odg/notes.txt"} << 1;
    // Drops skip the duplicate check that AddSelectedFiles() makes, so a repeated path gives a
    // second row and no message.
    QTest::newRow("the same file twice")
        << QStringList{} << QStringList{"/d/a.odg", "/d/a.odg"} << QStringList{"/d/a.odg", "/d/a.odg"} << 1;
    QTest::newRow("onto a listed list, a listed file again")
        << QStringList{"/d/a.odg"} << QStringList{"/d/a.odg"} << QStringList{"/d/a.odg", "/d/a.odg"} << 3;
    // Seven of the eight are listed; the .doc is passed over without stopping the rest or raising
    // a message.
    QTest::newRow("every OpenDocument kind and template")
        << QStringList{} << QStringList{"/d/a.odt", "/d/b.ods", "/d/c.odp", "/d/d.ott", "/d/e.ots", "/d/f.otp", "/d/g.otg", "/d/h.doc"}
        << QStringList{"/d/a.odt", "/d/b.ods", "/d/c.odp", "/d/d.ott", "/d/e.ots", "/d/f.otp", "/d/g.otg"} << 1;
  }
  void drops() {
    QFETCH(QStringList, listed);
    QFETCH(QStringList, dropped);
    if (!listed.isEmpty()) {
      view_->AddSelectedFiles(listed);
      // Message 3 serves as a marker: a drop onto a filled list must leave it, while a drop that
      // reset the pane would show 1.
      view_->ShowPreview(QString(), 3);
    }
    QList<QUrl> urls;
    for (const QString& path : dropped) urls.append(QUrl::fromLocalFile(path));
    QMimeData data;
    data.setUrls(urls);
    // Qt hands a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(50, 150), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &enter);
    // Holds for the .ODG row too: entry is accepted before extensions are judged, and unsuitable
    // files are left out at the drop.
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);  // never a move: the source would delete the originals
    QDropEvent drop(QPointF(50, 150), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &drop);
    QStringList rows;
    for (int row = 0; row < view_->Files()->RowCount(); ++row) rows.append(view_->Files()->RowText(row));
    QTEST(rows, "rows");
    QCOMPARE(drop.dropAction(), Qt::IgnoreAction);  // the source never deletes what was dragged
    QVERIFY(answers_->Texts().isEmpty());
    // Rows in the list can be repaired, however they got there.
    QCOMPARE(view_->FileCommandsAllowed(), !rows.isEmpty());
    QTEST(view_->Preview()->Message(), "preview");
    // The prompt is compared only where the drop put the first rows into an empty list.
    if (listed.isEmpty() && !rows.isEmpty()) {
      QCOMPARE(view_->Log()->toPlainText(), QStringLiteral("Select .odg file(s) to Repair...."));
    }
  }

  // The view takes drags as copies only, so a source that does not offer a copy is turned away at
  // entry, even with a drawing that would otherwise be listed.
  void aSourceThatOnlyMovesIsRefused() {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/a.odg"))});
    QDragEnterEvent enter(QPoint(50, 150), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &enter);
    QVERIFY(!enter.isAccepted());
  }

  void destinationFieldDrops_data() {
    QTest::addColumn<QStringList>("dropped");  // "@" stands for the test's folder, "@file" for a file in it
    QTest::addColumn<bool>("taken");
    QTest::newRow("a folder") << QStringList{"@"} << true;
    QTest::newRow("a file") << QStringList{"@file"} << false;
    QTest::newRow("two folders") << QStringList{"@", "@"} << false;
    QTest::newRow("a web address") << QStringList{"https://example.org/"} << false;
    // The empty list makes the test below put plain text on the drag instead of URLs.
    QTest::newRow("plain text") << QStringList{} << false;
  }
  void destinationFieldDrops() {
    QFETCH(QStringList, dropped);
    QFETCH(bool, taken);
    view_->EnableSaveCommands(true);
    // The space in the name shows that the field receives a decoded local path; the URL's encoded
    // form would hold %20 and fail the comparison.
    const QString folder = env_->Path(QStringLiteral("out put"));
    QDir().mkpath(folder);
    QFile(folder + QStringLiteral("/file")).open(QIODevice::WriteOnly);
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& item : dropped) {
      if (item == QLatin1String("@")) urls.append(QUrl::fromLocalFile(folder));
      else if (item == QLatin1String("@file")) urls.append(QUrl::fromLocalFile(folder + QStringLiteral("/file")));
      else urls.append(QUrl(item));
    }
    // The text names a folder, yet it must be refused: the field goes by URLs, not by text that
    // looks like a path.
    if (urls.isEmpty()) data.setText(QStringLiteral("/etc"));
    else data.setUrls(urls);
    PromptEdit* field = view_->Destination();
    const QPoint at = field->rect().center();
    // The field keeps what enters it, so nothing passes on to the view behind it; the moves say yes or no.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    QCOMPARE(move.isAccepted(), taken);
    if (taken) QCOMPARE(move.dropAction(), Qt::CopyAction);
    // Qt would not deliver a drop after a refused move. Sending it anyway shows that the field
    // judges the drop by itself and stays empty when the answer is no.
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    QCOMPARE(field->Text(), taken ? folder : QString());
    QVERIFY(drop.dropAction() != Qt::MoveAction);
    QCOMPARE(view_->Files()->RowCount(), 0);
  }

  // Disabled (before a repair), the field gets no drag events of its own: a drawing dropped on it reaches
  // the view behind it, which must not list it.
  void aDrawingDroppedOnTheDisabledDestinationFieldIsNotListed() {
    view_->EnableSaveCommands(false);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(env_->Path("a.odg"))});
    // Qt hands moves and the drop to the widget that accepted the drag's entry: the view, here.
    const auto dropAt = [&](const QPoint& at) {
      QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view_.get(), &enter);
      QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view_.get(), &move);
      QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view_.get(), &drop);
      return move.isAccepted();
    };
    // geometry() gives the field's place in its parent, which suits events sent to the view;
    // rect(), used when events go to the field, starts at the field's own corner.
    QVERIFY(!dropAt(view_->Destination()->geometry().center()));
    QCOMPARE(view_->Files()->RowCount(), 0);
    // Beside the field the same drop is listed.
    QVERIFY(dropAt(view_->Files()->geometry().center()));
    QCOMPARE(view_->Files()->RowCount(), 1);
  }

  // The result is 1 when a picture file was chosen, even if it cannot be decoded, and 0 when there
  // was none to choose. The message follows the same split, 6 or 4, so a damaged picture gives 1,
  // no picture and 6.
  void previewOfARow_data() {
    QTest::addColumn<QStringList>("files");  // below the row's folder; "!" marks an undecodable picture
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("message");
    QTest::newRow("thumbnail before pictures")
        << QStringList{"Pictures/a.png", "Thumbnails/thumbnail.png"} << 1 << true << 6;
    // Here a capitalised extension does count, unlike in a drop: IMAGE.JPG is chosen, then fails
    // to decode.
    QTest::newRow("first picture without thumbnail") << QStringList{"Pictures/IMAGE.JPG!", "content.xml"} << 1 << false << 6;
    // Files in Pictures with the extensions tif, svg and wmf do not count as pictures to show, so
    // the row ends as if it had none.
    QTest::newRow("no picture at all") << QStringList{"content.xml", "Pictures/x.tif", "Pictures/y.svg", "Pictures/z.wmf"}
                                       << 0 << false << 4;
    // The choice is made before decoding and there is no second try: the sound Pictures/a.png is
    // not used in place of the damaged thumbnail.
    QTest::newRow("damaged thumbnail leaves the pane plain")
        << QStringList{"Thumbnails/thumbnail.png!", "Pictures/a.png"} << 1 << false << 6;
    // "?" marks the engine's "picture lost" stand-in: none of the user's pictures, passed over.
    QTest::newRow("only the lost-picture stand-in") << QStringList{"Pictures/lost.png?", "content.xml"} << 0 << false << 4;
  }
  void previewOfARow() {
    QFETCH(QStringList, files);
    // The row under test is the second, so a preview that ignored the index or always used 0 would
    // miss the folder one.odg1.
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg"), QStringLiteral("/d/one.odg")});
    const QString folder = env_->WorkingFolder() + QStringLiteral("/one.odg1");
    QDir().mkpath(folder);
    // Taken by value because the marker is cut off the name before the file is written.
    for (QString file : files) {
      if (file.endsWith(QLatin1Char('?'))) {
        file.chop(1);
        const BuiltinResource* lost = FindBuiltinResource(kPictureLostResourceId);
        QVERIFY(lost);
        // Opening a QFile for writing does not create missing folders, so Pictures has to be made
        // first.
        QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + file).path());
        QFile stand(folder + QLatin1Char('/') + file);
        QVERIFY(stand.open(QIODevice::WriteOnly));
        stand.write(reinterpret_cast<const char*>(lost->data), static_cast<qint64>(lost->size));
        continue;
      }
      const bool broken = file.endsWith(QLatin1Char('!'));
      file.chop(broken ? 1 : 0);
      WritePicture(folder + QLatin1Char('/') + file, !broken);
    }
    QTEST(view_->RequestPreview(1), "result");
    QTEST(view_->Preview()->HasPicture(), "picture");
    QTEST(view_->Preview()->Message(), "message");
  }

  // The folder name keeps the file name's extension and case, so the last row reads from
  // form.OTT3. This row also shows that a selection accepts a capitalised extension.
  void everyKindShowsItsThumbnail() {
    const QStringList names{QStringLiteral("letter.odt"), QStringLiteral("budget.ods"), QStringLiteral("talk.odp"),
                            QStringLiteral("form.OTT")};
    QStringList paths;
    for (const QString& name : names) paths.append(QStringLiteral("/d/") + name);
    view_->AddSelectedFiles(paths);
    for (int row = 0; row < names.size(); ++row)
      WritePicture(env_->WorkingFolder() + QLatin1Char('/') + names[row] + QString::number(row) +
                       QStringLiteral("/Thumbnails/thumbnail.png"),
                   true);
    for (int row = 0; row < names.size(); ++row) {
      QCOMPARE(view_->RequestPreview(row), 1);
      QVERIFY(view_->Preview()->HasPicture());
    }
  }

  // Tells two kinds of "nothing to show" apart: without a working folder the message is 5, not
  // repaired; with one that lacks this row's zero.odg0 it is 4. Row -1, meaning no row, returns 1.
  void previewBeforeAnyRepairAndOfARowAddedLater() {
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg")});
    QCOMPARE(view_->RequestPreview(0), 0);
    QCOMPARE(view_->Preview()->Message(), 5);
    QCOMPARE(PreviewMessageText(5), QStringLiteral("Selected .odg file(s)\n is not repaired...."));
    QDir().mkpath(env_->WorkingFolder());
    QCOMPARE(view_->RequestPreview(0), 0);
    QCOMPARE(view_->Preview()->Message(), 4);
    QCOMPARE(view_->RequestPreview(-1), 1);
  }

  void clickAndArrowKeysAskForThePreview() {
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg"), QStringLiteral("/d/one.odg")});
    WritePicture(env_->WorkingFolder() + QStringLiteral("/one.odg1/Pictures/p.png"));
    QDir().mkpath(env_->WorkingFolder() + QStringLiteral("/zero.odg0"));
    FileList* list = view_->Files();
    // Qt item views take mouse events on their viewport and keys on the list itself, hence the
    // different targets here and below. Row 0 has an empty folder, so the click gives message 4;
    // Down then moves to row 1, which has a picture.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QCOMPARE(view_->Preview()->Message(), 4);
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(view_->Preview()->HasPicture());
  }

  void hoveringARowShowsItsPath() {
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg")});
    FileList* list = view_->Files();
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
    QCOMPARE(host_.statusText, QStringLiteral("/d/zero.odg"));
  }

  void onlyTheLeftButtonAsksForThePreview() {
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg")});
    // Message 1 is the marker: a request for this unrepaired row would turn it into 5.
    view_->ShowPreview(QString(), 1);
    FileList* list = view_->Files();
    const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
      QTest::mouseClick(list->viewport(), button, {}, row);
      QCOMPARE(view_->Preview()->Message(), 1);
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QCOMPARE(view_->Preview()->Message(), 5);
  }

  void aKeyReleasedHereButPressedElsewhereAsksNothing() {
    // The Enter that confirms the start-up dialog is released over the list the dialog leaves behind.
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg")});
    FileList* list = view_->Files();
    // Gives the release a row it could ask for; without one, an unchanged message would prove
    // nothing.
    list->setCurrentItem(list->topLevelItem(0));
    view_->ShowPreview(QString(), 1);
    QTest::keyRelease(list, Qt::Key_Return);
    QCOMPARE(view_->Preview()->Message(), 1);
    // With a single row, Down cannot move the selection, so the request comes from the key press
    // itself and not from a change of row.
    QTest::keyPress(list, Qt::Key_Down);
    QCOMPARE(view_->Preview()->Message(), 5);
    // Puts the marker back so that the release has to make its own request to bring 5 again.
    view_->ShowPreview(QString(), 1);
    QTest::keyRelease(list, Qt::Key_Down);  // a press and its release both ask
    QCOMPARE(view_->Preview()->Message(), 5);
  }

  // The button comes first so that there is a text to clear: an empty status at the start would
  // pass even if the background did nothing.
  void hoveringTheViewsOwnBackgroundEmptiesTheStatusText() {
    QTest::mouseMove(view_->findChild<QPushButton*>(QStringLiteral("selectFilesButton")));
    QCOMPARE(host_.statusText, QStringLiteral("Select files"));
    QTest::mouseMove(view_.get(), QPoint(5, 90));  // body, left of the buttons
    QCOMPARE(host_.statusText, QString());
    QTest::mouseMove(view_->findChild<QLabel*>(QStringLiteral("previewLabel")));
    QCOMPARE(host_.statusText, QStringLiteral("File preview:"));
  }

  void theMediaCheckBoxSitsOnTheBodyAndLooksDisabledWhenItIs() {
    QCheckBox* box = view_->MediaCheck();
    // Black pixels right of the indicator: the caption's strokes while it is enabled.
    const auto blackTextPixels = [](const QImage& image) {
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        // Starting at x = 24 leaves out the indicator, whose dark outline would be counted as
        // text. Lightness runs from 0 to 255, so below 30 is nearly black.
        for (int x = 24; x < image.width(); ++x) count += image.pixelColor(x, y).lightness() < 30 ? 1 : 0;
      }
      return count;
    };
    view_->EnableSaveCommands(true);
    const QImage enabled = box->grab().toImage();
    // A pixel near the top right corner, clear of the caption, shows the background the box is
    // drawn on.
    QCOMPARE(enabled.pixelColor(enabled.width() - 2, 1), QColor::fromRgb(kBodyColour));
    // Proves that the counter finds the caption at all; otherwise the zero expected for the
    // disabled box could come from looking in the wrong place.
    QVERIFY(blackTextPixels(enabled) > 0);
    view_->EnableSaveCommands(false);
    const QImage disabled = box->grab().toImage();
    QCOMPARE(disabled.pixelColor(disabled.width() - 2, 1), QColor::fromRgb(kBodyColour));
    QCOMPARE(blackTextPixels(disabled), 0);  // greyed
  }

  void aRowsIconShowsNothingOfItsNeighbour() {
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg")});
    const QImage icon = view_->Files()->topLevelItem(0)->icon(0).pixmap(20, 20).toImage();
    // QIcon may return a pixmap smaller than asked for, but does not scale up, so this shows that
    // the icon really has 20 by 20 pixels before its columns are read.
    QCOMPARE(icon.size(), QSize(20, 20));
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < 3; ++x) QCOMPARE(qAlpha(icon.pixel(x, y)), 0);  // the page starts at x = 3
    }
  }

  void everyControlIsNamedAndDescribed() {
    // Direct children only, which leaves out the inner parts of the controls, such as viewports
    // and scroll bars.
    for (QWidget* control : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Children without this property are not held to the rule.
      if (!control->property("controlNumber").isValid()) continue;
      QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
      QVERIFY2(!control->accessibleDescription().isEmpty(), qPrintable(control->objectName()));
    }
  }

  void tabGoesThroughTheControlsInReadingOrder() {
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg")});
    // Tab passes over disabled widgets, so the save controls must be enabled, and a row listed,
    // for the full round.
    view_->EnableSaveCommands(true);
    view_->activateWindow();
    // QApplication::focusWidget() is null until one of the program's windows is active, and the
    // lines below use it unchecked.
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    view_->findChild<QWidget*>(QStringLiteral("selectFilesButton"))->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 9; ++i) {
      // Each Tab goes to whatever has the focus now, so a control that kept the key for itself, as
      // a text pane can, would appear twice in the order. Nine presses after the first button give
      // the ten names.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, (QStringList{"selectFilesButton", "removeFilesButton", "repairFilesButton", "fileList",
                                 "destinationField", "browseButton", "saveButton", "mediaCheckBox", "logPane",
                                 "exitButton"}));
  }

 private:
  std::unique_ptr<WindowTestEnvironment> env_;
  std::unique_ptr<MessageAnswerer> answers_;
  // Not remade by init(), so statusText survives from one test to the next; a test must cause a
  // hover before it reads it. Declared before view_, which refers to it, so it is also destroyed
  // after it.
  TestHost host_;
  std::unique_ptr<WorkbenchView> view_;
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that the signals and slots code would be missing at link time.
QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
