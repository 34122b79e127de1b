// The workbench's pixel rules, checked on the pure layout function.

#include <QTest>

#include "workbench/workbench_layout.h"

// Calls ComputeWorkbenchLayout with a client size and a choice of progress rows, and compares the
// boxes it returns with exact pixels. A box is left, top, right and bottom, not a width and
// height. Registering the two types lets them be columns in the data tables, and the toString
// below lets a failed comparison print its boxes.
Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(ProgressRows)

namespace QTest {
template <>
char* toString(const Box& box) {
  // Qt Test frees the returned text with delete[], so it must be a copy made by qstrdup.
  return qstrdup(QStringLiteral("(%1, %2, %3, %4)").arg(box.left).arg(box.top).arg(box.right).arg(box.bottom).toUtf8());
}
}  // namespace QTest

class WorkbenchLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  void fixedRowsAndMiddleBand_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("middle");
    // Both rows fit half the height, rounded down, plus 25: 225 + 25 = 250, and 350 + 25 = 375.
    QTest::newRow("450 high") << QSize(800, 450) << 250;
    QTest::newRow("701 high") << QSize(1024, 701) << 375;
  }
  void fixedRowsAndMiddleBand() {
    QFETCH(QSize, client);
    QFETCH(int, middle);
    const int cx = client.width();
    const int cy = client.height();
    const WorkbenchLayout l = ComputeWorkbenchLayout(client, ProgressRows::None);
    QCOMPARE(l.selectButton, (Box{10, 80, 110, 108}));
    QCOMPARE(l.removeButton, (Box{115, 80, 215, 108}));
    QCOMPARE(l.repairButton, (Box{220, 80, 320, 108}));
    QCOMPARE(l.previewLabel, (Box{cx - 210, 95, cx - 120, 111}));
    QCOMPARE(l.fileList, (Box{10, 113, cx - 220, middle}));
    // As wide as the file list but 15 pixels taller, since the list itself is middle - 113 high.
    QCOMPARE(l.watermarkSize, QSize(cx - 230, middle - 98));
    QCOMPARE(l.previewPane, (Box{cx - 210, 113, cx - 10, middle}));
    const int top = middle + 5;
    QCOMPARE(l.destinationLabel, (Box{10, top, 300, top + 26}));
    // Two pixels shorter than its row at the top and at the bottom: 22 high in a row of 26.
    QCOMPARE(l.destinationField, (Box{305, top + 2, cx - 280, top + 24}));
    QCOMPARE(l.browseButton, (Box{cx - 275, top, cx - 225, top + 26}));
    QCOMPARE(l.saveButton, (Box{cx - 220, top, cx - 150, top + 26}));
    QCOMPARE(l.mediaCheck, (Box{cx - 145, top, cx - 10, top + 26}));
    // Stop and Exit are measured from the bottom right corner, so the middle band does not move
    // them.
    QCOMPARE(l.stopButton, (Box{cx - 130, cy - 40, cx - 70, cy - 10}));
    QCOMPARE(l.exitButton, (Box{cx - 65, cy - 40, cx - 10, cy - 10}));
    QCOMPARE(l.instruction, (Box{75, cy - 50, 385, cy - 5}));
  }

  void theFourHundredFiftyPixelWindow() {
    const WorkbenchLayout l = ComputeWorkbenchLayout(QSize(650, 450), ProgressRows::None);
    QCOMPARE(l.fileList.top, 113);
    QCOMPARE(l.fileList.bottom, 250);
    QCOMPARE(l.destinationLabel.top, 255);
    QCOMPARE(l.destinationLabel.bottom, 281);
    // The row above ends at 281 and a gap of 5 gives 286; the bottom is 450 - 70.
    QCOMPARE(l.logPane, (Box{10, 286, 640, 380}));
  }

  void progressRows_data() {
    QTest::addColumn<ProgressRows>("rows");
    QTest::addColumn<Box>("log");
    QTest::addColumn<Box>("fileLabel");
    QTest::addColumn<Box>("fileBar");
    QTest::addColumn<Box>("totalLabel");
    QTest::addColumn<Box>("totalBar");
    // Client 800 x 450: the log pane starts at 286.
    QTest::newRow("none") << ProgressRows::None << Box{10, 286, 790, 380} << Box{} << Box{} << Box{} << Box{};
    // The log gives up 35 pixels, ending at 345 and not 380. The rows begin 5 below it and lie 23
    // apart.
    QTest::newRow("both") << ProgressRows::Both << Box{10, 286, 790, 345} << Box{10, 350, 160, 368}
                          << Box{165, 350, 790, 363} << Box{10, 373, 160, 391} << Box{165, 373, 790, 386};
    // A single row takes less from the log, which ends at 360. The total row moves up to 365, and
    // the file boxes stay empty.
    QTest::newRow("total only") << ProgressRows::TotalOnly << Box{10, 286, 790, 360} << Box{} << Box{}
                                << Box{10, 365, 160, 383} << Box{165, 365, 790, 378};
  }
  void progressRows() {
    QFETCH(ProgressRows, rows);
    const WorkbenchLayout l = ComputeWorkbenchLayout(QSize(800, 450), rows);
    QTEST(l.logPane, "log");
    QTEST(l.fileProgressLabel, "fileLabel");
    QTEST(l.fileProgressBar, "fileBar");
    QTEST(l.totalProgressLabel, "totalLabel");
    QTEST(l.totalProgressBar, "totalBar");
  }
};

// No application object is created, as the layout is worked out from numbers alone.
QTEST_APPLESS_MAIN(WorkbenchLayoutTest)
#include "workbench_layout_test.moc"
