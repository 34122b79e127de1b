// The start-up picture: its outline from the picture's runs, its style bits and its timing rules.

#include <QTest>

#include "app/splash_screen.h"
#include "app/splash_shape.h"

namespace {
// The timing and mask tests pass 255, 0, 255 to SetPicture, the same colour as this, so '.' pixels
// are the ones cut out.
const QRgb kMagenta = qRgb(255, 0, 255);
const QRgb kInk = qRgb(10, 20, 30);

// A picture from rows of text: 'x' is ink, '.' is magenta.
QImage PictureOf(const QStringList& rows) {
  // The width comes from the first row alone, so the list must not be empty and the rows must be
  // equally long, or setPixel would miss pixels or leave the image.
  QImage image(rows.first().size(), rows.size(), QImage::Format_RGB32);
  for (int y = 0; y < rows.size(); ++y) {
    for (int x = 0; x < rows[y].size(); ++x) image.setPixel(x, y, rows[y][x] == QLatin1Char('x') ? kInk : kMagenta);
  }
  return image;
}

// Regions compare by the area they cover, so the order of the rectangles does not matter.
QRegion RegionOf(const QList<QRect>& rects) {
  QRegion region;
  for (const QRect& rect : rects) region += rect;
  return region;
}
}  // namespace

class SplashScreenTest : public QObject {
  Q_OBJECT
 private slots:
  void shapeFollowsRunsOfInk_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QRegion>("shape");
    QTest::newRow("no magenta: the whole rectangle") << QStringList{"xxx", "xxx"} << QRegion(0, 0, 3, 2);
    QTest::newRow("all magenta: nothing") << QStringList{"...", "..."} << QRegion();
    // Pixels 0 and 1 form a run of width 2, and pixel 3 must still give its own run of width 1
    // although the row ends there.
    QTest::newRow("a lone last pixel after magenta") << QStringList{"xx.x"} << RegionOf({{0, 0, 2, 1}, {3, 0, 1, 1}});
    // The first row's run reaches the right edge and the second row's starts at x = 0, so a run
    // carried across the row end would join them wrongly.
    QTest::newRow("runs never continue into the next row")
        << QStringList{"..xx", "xx.."} << RegionOf({{2, 0, 2, 1}, {0, 1, 2, 1}});
    QTest::newRow("rounded corners") << QStringList{".xx.", "xxxx", ".xx."}
                                     << RegionOf({{1, 0, 2, 1}, {0, 1, 4, 1}, {1, 2, 2, 1}});
  }
  void shapeFollowsRunsOfInk() {
    QFETCH(QStringList, rows);
    QTEST(ShapeFromPicture(PictureOf(rows), kMagenta), "shape");
  }

  void unshapedWhenAColourPartIsMinusOne() {
    auto* splash = new SplashScreen();
    QVERIFY(splash->Create(nullptr, QString(), 0, 0));
    // A red part of -1 turns shaping off, and an empty mask means the widget keeps its full 3 by 2
    // rectangle. The second call, on the same window, then cuts out the magenta and leaves pixels
    // 0 and 2 of the top row.
    QVERIFY(splash->SetPicture(PictureOf({"x.x", "..."}), -1, 0, 255));
    QVERIFY(splash->mask().isEmpty());
    QCOMPARE(splash->size(), QSize(3, 2));
    QVERIFY(splash->SetPicture(PictureOf({"x.x", "..."}), 255, 0, 255));
    QCOMPARE(splash->mask(), RegionOf({{0, 0, 1, 1}, {2, 0, 1, 1}}));
    delete splash;
  }

  void missingPictureKeepsSizeZero() {
    auto* splash = new SplashScreen();
    splash->Create(nullptr, QString(), 2000, 15);
    QVERIFY(!splash->SetPicture(QImage(), 255, 0, 255));
    QCOMPARE(splash->size(), QSize(0, 0));
    delete splash;
  }

  void framesStyleShowsPlainlyOffscreenAndGoesAfterItsTimeout() {
    // QPointer becomes null when the window is destroyed, so the test can watch it delete itself
    // without touching freed memory.
    QPointer<SplashScreen> splash = new SplashScreen();
    splash->Create(nullptr, QString(), 50, 15);
    splash->SetPicture(PictureOf({"xx", "xx"}), 255, 0, 255);
    QVERIFY(!splash->Fades());  // offscreen windows cannot be translucent
    QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
    splash->Show();
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->windowOpacity(), 1.0);
    QTRY_VERIFY(splash.isNull());  // hidden and deleted once the timeout has passed
  }

  void timeoutZeroStaysUntilInputWithBit32() {
    QPointer<SplashScreen> splash = new SplashScreen();
    splash->Create(nullptr, QString(), 0, SplashScreen::kHideOnInput);
    splash->SetPicture(PictureOf({"xx"}), 255, 0, 255);
    splash->Show();
    // With a timeout of 0 the window must outlive this wait, which runs the event loop; only the
    // click below may end it.
    QTest::qWait(100);
    QVERIFY(!splash.isNull());
    QTest::mouseClick(splash.data(), Qt::LeftButton);
    QTRY_VERIFY(splash.isNull());
  }

  void inputPassesWithoutBit32() {
    QPointer<SplashScreen> splash = new SplashScreen();
    splash->Create(nullptr, QString(), 0, 0);
    splash->SetPicture(PictureOf({"xx"}), 255, 0, 255);
    splash->Show();
    QTest::keyClick(splash.data(), Qt::Key_Escape);
    // Deletion may be deferred to the event loop, so the loop has to run before survival proves
    // anything.
    QTest::qWait(50);
    QVERIFY(!splash.isNull());
    delete splash.data();
  }
};

QTEST_MAIN(SplashScreenTest)
#include "splash_screen_test.moc"
