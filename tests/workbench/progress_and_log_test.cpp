// The progress bars' estimate and text against a clock the test sets, and the log pane's appends.

#include <QAbstractTextDocumentLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "app/odrevo_application.h"
#include "window_support/window_test_support.h"
#include "workbench/estimating_progress_bar.h"
#include "workbench/log_pane.h"
#include "workbench/window_surface.h"
#include "workbench/workbench_view.h"

namespace {
// Drives the estimating progress bar and the log pane, first on their own and then inside a shown
// workbench through its surface. The bar tests share bar_ and now_, which init renews: a test sets
// the clock, then the position, then calls grab() to force a paint, and only then reads the text.
// The window tests let the event loop run instead and look at the screen or the scroll position.
const QDate kDay(2026, 12, 15);

// What the screen shows of `widget` (the backing store, not a fresh paint).
QImage OnScreen(QWidget* widget) {
  // The capture below is taken by the top-level window's id, so the widget's corner must be given
  // in that window's coordinates.
  const QPoint at = widget->mapTo(widget->window(), QPoint());
  // QWidget::grab() would render the widget again and so hide a repaint that never took place.
  return widget->screen()->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// Pixels of a bar's picture that are neither its filled nor its empty colour: its text.
int TextPixels(const QImage& image, const QWidget& bar) {
  const QColor filled = bar.palette().color(QPalette::Highlight);
  const QColor empty = bar.palette().color(QPalette::Button);
  int count = 0;
  // Two pixels on every side are left out, so that anything drawn along the edge is not counted as
  // text.
  for (int y = 2; y < image.height() - 2; ++y) {
    for (int x = 2; x < image.width() - 2; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // The match is exact, so the blended pixels at the rim of a smoothed letter count as text
      // too.
      if (pixel != filled && pixel != empty) ++count;
    }
  }
  return count;
}

// Whether the last non-empty line of the log lies inside its viewport.
bool LastLineInView(LogPane& pane) {
  // A log line ends with a line break, which leaves an empty block after it; the loop steps back
  // over such blocks.
  QTextBlock last = pane.document()->lastBlock();
  while (last.isValid() && last.text().isEmpty()) last = last.previous();
  const QRectF box = pane.document()->documentLayout()->blockBoundingRect(last);
  // The scroll value serves as the document coordinate of the viewport's top edge. Both ends of
  // the line must fit, so a line cut in half counts as out of view.
  const int top = pane.verticalScrollBar()->value();
  return box.top() >= top && box.bottom() <= top + pane.viewport()->height();
}

QDateTime At(int h, int m, int s) { return QDateTime(kDay, QTime(h, m, s)); }

// The time goes through LocaleTimeOfDay, so the expected text does not assume one locale's time
// format. The percentage is passed as text to pin its two decimals.
QString ExpectedText(const QString& percent, const QTime& completion) {
  return QStringLiteral("%1% complete. Estimated completion: %2").arg(percent, LocaleTimeOfDay(completion));
}
}  // namespace

class ProgressAndLogTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function and again before each data row, so no estimate
  // carries over from one to the next.
  void init() {
    bar_ = std::make_unique<EstimatingProgressBar>();
    bar_->resize(200, 20);
    now_ = At(10, 0, 0);
    // The lambda reads now_ at the time of the call, so assigning now_ later is enough to move the
    // bar's clock.
    bar_->SetClock([this] { return now_; });
  }

  // Each step: the clock, a new position and the text the paint leaves.
  void estimateFollowsThePaints_data() {
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QList<int>>("secondsAfterTen");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing done") << 0 << 4 << QList<int>{0} << QList<int>{0} << QString();
    // 1 of 4 is 25%. No time has passed since the clock started, so the estimate is the present
    // moment.
    QTest::newRow("first positive paint") << 0 << 4 << QList<int>{1} << QList<int>{0}
                                          << ExpectedText(QStringLiteral("25.00"), QTime(10, 0, 0));
    // The paint at position 0 does not start the clock; the one at 10:01:40 does. Half is done 20
    // seconds later, so the whole takes 40 seconds and ends at 10:02:20.
    QTest::newRow("clock starts at first positive paint")
        << 0 << 4 << QList<int>{0, 1, 2} << QList<int>{0, 100, 120}
        << ExpectedText(QStringLiteral("50.00"), QTime(10, 2, 20));
    // 2 of 4 after 20 seconds makes 40 in all. The position already reached at the first paint is
    // not subtracted; counting only the step from 1 to 2 would give a later time.
    QTest::newRow("half way after twenty seconds") << 0 << 4 << QList<int>{1, 2} << QList<int>{0, 20}
                                                   << ExpectedText(QStringLiteral("50.00"), QTime(10, 0, 40));
    QTest::newRow("full bar ends now") << 0 << 4 << QList<int>{1, 4} << QList<int>{0, 30}
                                       << ExpectedText(QStringLiteral("100.00"), QTime(10, 0, 30));
    // 15 / 20 is 75%; measured from the lower bound it would be 5 / 10, or 50%.
    QTest::newRow("lower bound not subtracted") << 10 << 20 << QList<int>{15} << QList<int>{0}
                                                << ExpectedText(QStringLiteral("75.00"), QTime(10, 0, 0));
    QTest::newRow("empty range") << 0 << 0 << QList<int>{0} << QList<int>{0} << QString();
    // 9 is held at 4, so the text says 100% and not 225%.
    QTest::newRow("past the upper bound stops at it") << 0 << 4 << QList<int>{9} << QList<int>{0}
                                                      << ExpectedText(QStringLiteral("100.00"), QTime(10, 0, 0));
  }

  void estimateFollowsThePaints() {
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(QList<int>, positions);
    QFETCH(QList<int>, secondsAfterTen);
    QFETCH(QString, text);
    bar_->SetRange(lower, upper);
    for (int i = 0; i < positions.size(); ++i) {
      // The clock must be set before the paint that reads it. Both lists need the same length,
      // since one index walks them together.
      now_ = At(10, 0, 0).addSecs(secondsAfterTen[i]);
      bar_->SetPosition(positions[i]);
      // Renders at once, without showing the bar or running the event loop.
      bar_->grab();
    }
    QCOMPARE(bar_->GetProgressText(), text);
  }

  void rangeIsSixteenBits() {
    // 65540 is 0x10004, and its low sixteen bits are 4.
    bar_->SetRange(0, 65536 + 4);
    QCOMPARE(bar_->maximum(), 4);
  }

  void newRangeClearsTheTextUntilTheNextPositivePaint() {
    bar_->SetRange(0, 4);
    bar_->SetPosition(2);
    bar_->grab();
    QVERIFY(!bar_->GetProgressText().isEmpty());
    bar_->SetRange(0, 8);
    // Read before any paint: SetRange itself must drop the text.
    QCOMPARE(bar_->GetProgressText(), QString());
    bar_->SetPosition(0);
    bar_->grab();
    QCOMPARE(bar_->GetProgressText(), QString());
    now_ = At(10, 0, 10);
    bar_->SetPosition(2);
    bar_->grab();
    // The clock starts again at this paint, so 2 of 8 ends at the present moment. Had the start at
    // 10:00:00 survived, 10 seconds for a quarter would give 10:00:40.
    QCOMPARE(bar_->GetProgressText(), ExpectedText(QStringLiteral("25.00"), QTime(10, 0, 10)));
  }

  void positionZeroKeepsTheRunningClock() {
    bar_->SetRange(0, 4);
    bar_->SetPosition(1);
    bar_->grab();
    bar_->SetPosition(0);
    bar_->grab();
    now_ = At(10, 0, 20);
    bar_->SetPosition(2);
    bar_->grab();
    // The start at 10:00:00 outlives the paint at zero: 20 seconds for half gives 10:00:40. A
    // clock restarted by the last paint would give 10:00:20.
    QCOMPARE(bar_->Estimate().EstimatedCompletion(), At(10, 0, 40));
  }

  void filledPartIsTheFractionOfTheWidth() {
    bar_->SetRange(0, 4);
    bar_->SetPosition(1);
    const QImage image = bar_->grab().toImage();
    const QColor highlight = bar_->palette().color(QPalette::Highlight);
    const QColor button = bar_->palette().color(QPalette::Button);
    QCOMPARE(image.pixelColor(2, 1), highlight);
    // A quarter of 200 pixels is 50, so columns 0 to 49 are filled and column 50 is the first
    // empty one. The sampled rows lie near the top and bottom edges, away from the text.
    QCOMPARE(image.pixelColor(49, 1), highlight);
    QCOMPARE(image.pixelColor(50, 1), button);
    QCOMPARE(image.pixelColor(198, 18), button);
  }

  // The text is drawn in a colour that stands out from the part beneath it, on both sides of the edge.
  void textReadsOverBothParts() {
    bar_->resize(400, 24);
    bar_->SetRange(0, 2);
    bar_->SetPosition(1);
    const QImage image = bar_->grab().toImage();
    const QColor highlight = bar_->palette().color(QPalette::Highlight);
    const QColor button = bar_->palette().color(QPalette::Button);
    // 1 of 2 on a bar 400 wide puts the edge at x = 200. Text drawn in the colour of one half
    // would vanish there and leave that half's count near zero.
    int textOverFilled = 0, textOverEmpty = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (x < 200 && pixel != highlight) ++textOverFilled;
        if (x >= 200 && pixel != button) ++textOverEmpty;
      }
    }
    QVERIFY(textOverFilled > 20);
    QVERIFY(textOverEmpty > 20);
  }

  void logLinesKeepTheirColourAndAreBold() {
    LogPane pane;
    pane.AppendLogLine(QStringLiteral("/a.odg Repairing....\r\n"), 0x000000);
    pane.AppendLogLine(QStringLiteral("/a.odg could not be opened....\r\n"), 0x0000FF);
    pane.AppendLogLine(QStringLiteral("/b.odg Repaired....\r\n"), 0x008000);
    pane.AppendLogLine(QStringLiteral("/c.odg Repairing....\r\n"), 0x000000);
    // The colour numbers hold red in the lowest byte: 0x0000FF is pure red, and 0x008000 is green
    // 128. The last black line shows that a colour does not run on into the next append.
    const QList<QColor> expected{Qt::black, QColor(255, 0, 0), QColor(0, 128, 0), Qt::black};
    QTextBlock block = pane.document()->begin();
    for (const QColor& colour : expected) {
      const QTextCharFormat format = block.begin().fragment().charFormat();
      QCOMPARE(format.foreground().color(), colour);
      QCOMPARE(format.fontWeight(), int(QFont::Bold));
      block = block.next();
    }
    QVERIFY(pane.font().bold());
  }

  void appendsLandAtTheEndWhateverIsSelected() {
    LogPane pane;
    pane.AppendLogLine(QStringLiteral("first\r\n"), 0);
    pane.AppendLogLine(QStringLiteral("second\r\n"), 0);
    QTextCursor selection(pane.document());
    selection.setPosition(1);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    // Characters 1 to 3 of "first" are now selected; an append through the pane's own cursor would
    // replace them.
    pane.setTextCursor(selection);
    pane.AppendLogLine(QStringLiteral("third\r\n"), 0x0000FF);
    QCOMPARE(pane.toPlainText(), QStringLiteral("first\nsecond\nthird\n"));
  }

  void appendingScrollsDownByTheLinesAdded() {
    LogPane pane;
    pane.resize(300, 100);
    pane.show();
    for (int i = 0; i < 50; ++i) pane.AppendLogLine(QStringLiteral("line %1\r\n").arg(i), 0);
    QScrollBar* bar = pane.verticalScrollBar();
    // Three lines below the top is far from the end, so the pane is not following the log here.
    bar->setValue(bar->minimum() + 3 * pane.fontMetrics().lineSpacing());
    const int before = bar->value();
    pane.AppendLogLine(QStringLiteral("one\r\ntwo\r\n"), 0);
    // The text holds two line breaks, so the view moves by two line heights and does not jump to
    // the end.
    QCOMPARE(bar->value(), before + 2 * pane.fontMetrics().lineSpacing());
  }

  void aNewRangeClearsTheTextOnScreenEvenWhenItIsTheSameRange() {
    // The end of a repair leaves "100.00%"; a save over as many files starts at 0 with the same range.
    TestHost host;
    WindowTestEnvironment env;
    WorkbenchView view(host);
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.ShowTotalProgressRow(true);
    view.Relayout();
    WindowSurface& surface = view.Surface();
    EstimatingProgressBar* bar = view.ProgressBarOf(ProgressBar::Total);
    surface.SetProgressRange(ProgressBar::Total, 0, 3);
    surface.SetProgressPosition(ProgressBar::Total, 3);
    // The text must first be seen on screen, or the zero count at the end would prove nothing.
    QVERIFY(WaitUntil([&] { return TextPixels(OnScreen(bar), *bar) > 0; }, 5000));
    surface.SetProgressPosition(ProgressBar::Total, 0);
    // Lets position 0 be painted before the same range is set again.
    QTest::qWait(50);
    surface.SetProgressRange(ProgressBar::Total, 0, 3);
    QTest::qWait(50);
    QCOMPARE(TextPixels(OnScreen(bar), *bar), 0);
  }

  void theLogFollowsTheEndOfALongRepair() {
    TestHost host;
    WindowTestEnvironment env;
    WorkbenchView view(host);
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    WindowSurface& surface = view.Surface();
    surface.SetLogText(L"");
    // What a repair of 301 drawings logs, in the program's own fonts.
    for (int file = 0; file < 301; ++file) {
      const std::wstring path = L"/home/user/drawings/drawing " + std::to_wstring(file) + L".odg";
      for (const wchar_t* step : {L" file is open....\r\n", L" file is extracted....\r\n", L" file is closed....\r\n",
                                  L" preview of file is available....\r\n"}) {
        surface.AppendLogLine(path + step, 0);
      }
      surface.AppendLogLine(path + L"  Repaired....\r\n", 0x9900);
      // Lets layout and painting run in the middle of the job, as well as after its last line.
      if (file % 50 == 0) QCoreApplication::processEvents();
    }
    surface.AppendLogLine(std::wstring(85, L'*') + L"\r\n", 0);
    surface.AppendLogLine(L"Repairing process completed....\r\n", 0);
    QCoreApplication::processEvents();
    QVERIFY(LastLineInView(*view.Log()));
    // Scrolled up by the user, the view stays where it was put, moving down only by the lines added.
    QScrollBar* bar = view.Log()->verticalScrollBar();
    // Half way up is well away from the end, so the next append must not pull the view down to it.
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    surface.AppendLogLine(L"one more\r\n", 0);
    QCoreApplication::processEvents();
    QVERIFY(!LastLineInView(*view.Log()));
    QVERIFY(bar->value() > before);
  }

 private:
  std::unique_ptr<EstimatingProgressBar> bar_;
  // Read by the bar's clock; init sets it to ten o'clock.
  QDateTime now_;
};

// The program's own application object, so the log is measured in the fonts the window really uses.
int main(int argc, char** argv) {
  OdrevoApplication app(argc, argv);
  ProgressAndLogTest test;
  // The result is the number of failed tests, so the process ends with a nonzero code when one
  // fails.
  return QTest::qExec(&test, argc, argv);
}
#include "progress_and_log_test.moc"
