// The workbench's commands on the file list: selection and its duplicate check, removal of rows with
// their per-file folders, drops, and the preview a row asks for.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "window_support/window_test_support.h"
#include "workbench/file_list.h"
#include "workbench/log_pane.h"
#include "workbench/picture_box.h"
#include "workbench/prompt_edit.h"
#include "workbench/workbench_view.h"

class FileCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    env_ = std::make_unique<WindowTestEnvironment>();
    answers_ = std::make_unique<MessageAnswerer>(kMessageResultOk);
    view_ = std::make_unique<WorkbenchView>(host_);
    view_->resize(900, 600);
    view_->show();
  }
  void cleanup() {
    view_.reset();
    answers_.reset();
    env_.reset();
  }

  void aDuplicateDifferingOnlyInCaseIsReportedAndSkipped() {
    view_->AddSelectedFiles({QStringLiteral("/data/Plan.odg"), QStringLiteral("/data/other.odg")});
    view_->AddSelectedFiles({QStringLiteral("/data/plan.ODG"), QStringLiteral("/data/new.odg")});
    QCOMPARE(view_->Files()->RowCount(), 3);
    QCOMPARE(view_->Files()->RowText(2), QStringLiteral("/data/new.odg"));
    QCOMPARE(answers_->Texts(), QStringList{QStringLiteral("/data/plan.ODGalready exist in the list.")});
    QCOMPARE(answers_->Messages()[0].style, 64);
  }

  void aSelectionAfterARepairReplacesTheListAndTheWorkingFolder() {
    view_->AddSelectedFiles({QStringLiteral("/data/a.odg")});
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
      paths.append(env_->Path(QStringLiteral("drawing %1.odg").arg(i, 3, 10, QLatin1Char('0'))));
      QFile(paths.last()).open(QIODevice::WriteOnly);
    }
    AnswerNextFileDialog(paths);
    view_->SelectFiles();
    QCOMPARE(view_->Files()->RowCount(), 150);
    QCOMPARE(QFileInfo(view_->Files()->RowText(149)).fileName(), QStringLiteral("drawing 149.odg"));
    QCOMPARE(view_->Preview()->Message(), 1);
  }

  void cancellingTheDialogChangesNothing() {
    view_->AddSelectedFiles({QStringLiteral("/data/a.odg")});
    QDir().mkpath(env_->WorkingFolder() + QStringLiteral("/a.odg0"));
    AnswerNextFileDialog({});
    view_->SelectFiles();
    QCOMPARE(view_->Files()->RowCount(), 1);
    QVERIFY(QFileInfo(env_->WorkingFolder() + QStringLiteral("/a.odg0")).isDir());
  }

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
    for (int row : {1, 2, 4}) view_->Files()->topLevelItem(row)->setSelected(true);
    view_->RemoveFiles();

    QCOMPARE(view_->Files()->RowCount(), 2);
    QCOMPARE(view_->Files()->RowText(0), QStringLiteral("/d/r0.odg"));
    QCOMPARE(view_->Files()->RowText(1), QStringLiteral("/d/r3.odg"));
    QStringList left = QDir(env_->WorkingFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    // Each remaining row finds its own results under its new index.
    QCOMPARE(left, (QStringList{"r0.odg0", "r3.odg1"}));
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
    QVERIFY(WaitUntil([&] { return !view_->JobRunning(); }));

    view_->Files()->topLevelItem(1)->setSelected(true);
    view_->RemoveFiles();
    QCOMPARE(view_->Files()->RowCount(), 3);
    for (int row = 0; row < 3; ++row) {
      QCOMPARE(view_->RequestPreview(row), 1);
      QVERIFY2(view_->Preview()->HasPicture(), qPrintable(view_->Files()->RowText(row)));
    }

    QDir().mkpath(env_->Path("out"));
    view_->Destination()->SetText(env_->Path("out"));
    view_->SaveFiles();
    QVERIFY(WaitUntil([&] { return !view_->JobRunning(); }));
    QStringList saved = QDir(env_->Path("out")).entryList({QStringLiteral("ODREP_*")}, QDir::Files);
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

  void drops_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("two drawings, in drop order") << QStringList{"/d/b.odg", "/d/a.odg"} << QStringList{"/d/b.odg", "/d/a.odg"};
    QTest::newRow("capitalised extension") << QStringList{"/d/LOUD.ODG"} << QStringList{};
    QTest::newRow("a folder named x.odg") << QStringList{"/d/x.odg/notes.txt"} << QStringList{"/d/x.odg/notes.txt"};
    QTest::newRow("the same file twice") << QStringList{"/d/a.odg", "/d/a.odg"} << QStringList{"/d/a.odg", "/d/a.odg"};
  }
  void drops() {
    QFETCH(QStringList, dropped);
    QList<QUrl> urls;
    for (const QString& path : dropped) urls.append(QUrl::fromLocalFile(path));
    QMimeData data;
    data.setUrls(urls);
    // Qt hands a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(50, 150), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::MoveAction);
    QDropEvent drop(QPointF(50, 150), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &drop);
    QStringList rows;
    for (int row = 0; row < view_->Files()->RowCount(); ++row) rows.append(view_->Files()->RowText(row));
    QTEST(rows, "rows");
    QCOMPARE(drop.dropAction(), Qt::IgnoreAction);  // the source never deletes what was dragged
    QVERIFY(answers_->Texts().isEmpty());
    QVERIFY(!view_->FileCommandsAllowed());  // no change of state
  }

  void previewOfARow_data() {
    QTest::addColumn<QStringList>("files");  // below the row's folder; "!" marks an undecodable picture
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("message");
    QTest::newRow("thumbnail before pictures")
        << QStringList{"Pictures/a.png", "Thumbnails/thumbnail.png"} << 1 << true << 6;
    QTest::newRow("first picture without thumbnail") << QStringList{"Pictures/IMAGE.JPG!", "content.xml"} << 1 << false << 6;
    QTest::newRow("no picture at all") << QStringList{"content.xml", "Pictures/x.tif", "Pictures/y.svg", "Pictures/z.wmf"}
                                       << 0 << false << 4;
    QTest::newRow("damaged thumbnail leaves the pane plain")
        << QStringList{"Thumbnails/thumbnail.png!", "Pictures/a.png"} << 1 << false << 6;
  }
  void previewOfARow() {
    QFETCH(QStringList, files);
    view_->AddSelectedFiles({QStringLiteral("/d/zero.odg"), QStringLiteral("/d/one.odg")});
    const QString folder = env_->WorkingFolder() + QStringLiteral("/one.odg1");
    QDir().mkpath(folder);
    for (QString file : files) {
      const bool broken = file.endsWith(QLatin1Char('!'));
      file.chop(broken ? 1 : 0);
      WritePicture(folder + QLatin1Char('/') + file, !broken);
    }
    QTEST(view_->RequestPreview(1), "result");
    QTEST(view_->Preview()->HasPicture(), "picture");
    QTEST(view_->Preview()->Message(), "message");
  }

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

 private:
  std::unique_ptr<WindowTestEnvironment> env_;
  std::unique_ptr<MessageAnswerer> answers_;
  TestHost host_;
  std::unique_ptr<WorkbenchView> view_;
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
