// Every picture number loads from the built-in resources at the size the layout counts on. The
// pictures live in a static library, so this also catches a resource the linker left out.

#include <QTest>

#include "workbench/picture_resources.h"

// Loads each listed picture by its number through LoadPicture and compares its size in pixels with
// a table. The data function fills the table first, and each row is then one run of the test,
// which fetches its values by column name. A second test looks at what a size cannot show: the
// colour of one corner pixel and the presence of an alpha channel.
class PictureResourcesTest : public QObject {
  Q_OBJECT
 private slots:
  void everyPictureIsBuiltInWithItsSize_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QSize>("size");
    QTest::newRow("128 app icon") << Picture::kAppIcon << QSize(48, 48);
    QTest::newRow("311 footer help") << Picture::kFooterHelp << QSize(64, 62);
    QTest::newRow("312 footer band") << Picture::kFooterBand << QSize(820, 62);
    QTest::newRow("315 header filler") << Picture::kHeaderFiller << QSize(100, 72);
    QTest::newRow("316 header band") << Picture::kHeaderBand << QSize(400, 72);
    QTest::newRow("319 splash") << Picture::kSplash << QSize(460, 260);
    QTest::newRow("327 About background") << Picture::kAboutBackground << QSize(360, 334);
    QTest::newRow("330 logo") << Picture::kLogo << QSize(250, 50);
    QTest::newRow("331 select") << Picture::kButtonSelect << QSize(23, 20);
    QTest::newRow("332 repair") << Picture::kButtonRepair << QSize(23, 20);
    QTest::newRow("333 remove") << Picture::kButtonRemove << QSize(23, 20);
    QTest::newRow("334 stop") << Picture::kButtonStop << QSize(23, 20);
    QTest::newRow("335 exit") << Picture::kButtonExit << QSize(23, 20);
    QTest::newRow("336 browse") << Picture::kButtonBrowse << QSize(23, 20);
    QTest::newRow("337 save") << Picture::kButtonSave << QSize(20, 20);
    // The strip's width is written as a product: 7 cells of 48 pixels, 336 in all.
    QTest::newRow("338 toolbar") << Picture::kToolbar << QSize(7 * 48, 48);
    QTest::newRow("351 list images") << Picture::kListImages << QSize(3 * 20, 20);
    QTest::newRow("352 watermark") << Picture::kListWatermark << QSize(850, 300);
    QTest::newRow("359 About OK") << Picture::kAboutOk << QSize(20, 20);
  }
  void everyPictureIsBuiltInWithItsSize() {
    QFETCH(int, number);
    QFETCH(QSize, size);
    const QPixmap picture = LoadPicture(number);
    // Checked before the size, because a picture that failed to load would only report an empty
    // size; the message gives the path that was tried.
    QVERIFY2(!picture.isNull(), qPrintable(PicturePath(number)));
    QCOMPARE(picture.size(), size);
  }

  void theSplashKeepsItsMagentaKeyAndTheButtonsTheirAlpha() {
    const QImage splash = LoadPicture(Picture::kSplash).toImage();
    // qRgb sets alpha to 255, so the corner must be fully opaque as well as magenta.
    QCOMPARE(splash.pixel(0, 0), qRgb(255, 0, 255));
    QVERIFY(LoadPicture(Picture::kButtonRepair).hasAlphaChannel());
  }
};

QTEST_MAIN(PictureResourcesTest)
#include "picture_resources_test.moc"
