// The About box: its texts and places, the title face, the keys it ignores, what closes it, its
// background picture, and its links with their error texts.

#include <QPaintEvent>
#include <QPushButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "app/about_dialog.h"
#include "app/dialog_units.h"
#include "app/hyperlink.h"
#include "app/transparent_label.h"
#include "window_support/window_test_support.h"
#include "workbench/picture_resources.h"

namespace {
// A label that is not found gives a text naming it, such as "<missing nameLabel>", so a failed
// comparison says which label is gone and no null pointer is followed.
QString LabelText(const AboutDialog& box, const char* name) {
  auto* label = box.findChild<QLabel*>(QLatin1String(name));
  return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// An empty name stands for the box itself, which lets a data row choose either the box or a child
// as the receiver of a key. The cast is needed because QTest sends events to non-const widgets; an
// unknown name gives null.
QWidget* Part(const AboutDialog& box, const QString& name) {
  return name.isEmpty() ? const_cast<AboutDialog*>(&box) : box.findChild<QWidget*>(name);
}

// A parent that keeps the regions it was asked to paint.
class PaintRecorder : public QWidget {
 public:
  // Grows with every paint until a test empties it, so it must be reset just before the step whose
  // painting is to be measured.
  QRegion painted;

 protected:
  void paintEvent(QPaintEvent* event) override { painted += event->region(); }
};

// QVERIFY leaves only the function it stands in: if the box is never exposed, the failure is
// recorded here but the calling test runs on.
void ShowAndWait(AboutDialog& box) {
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
}
}  // namespace

// Each slot is a test, and a slot ending in _data supplies the rows for the slot of the same name.
// The tests build their own boxes, so an opener, a visited mark or a result set in one does not
// reach the next.
class AboutDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void dialogUnits_data() {
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QRect>("pixels");
    // The rows fix the scale at 1.5 pixels a unit across and 1.625 down: 234 * 1.5 = 351, and 201
    // * 1.625 = 326.625, which rounds to 327.
    QTest::newRow("the whole box") << QRect(0, 0, 234, 201) << QRect(0, 0, 351, 327);
    QTest::newRow("OK button") << QRect(90, 184, 50, 14) << QRect(135, 299, 75, 23);
    // Two exact halves: the top is 68 * 1.625 = 110.5 and becomes 111, the width is 185 * 1.5 =
    // 277.5 and becomes 278. Rounding down or to even would miss the top, since 110 is even.
    QTest::newRow("halves round away from zero") << QRect(40, 68, 185, 10) << QRect(60, 111, 278, 16);
    // The left edge 77 * 1.5 = 115.5 goes to 116 and the right edge 153 * 1.5 = 229.5 goes to 230,
    // so the width between the rounded edges is still 114.
    QTest::newRow("an odd start, edges kept") << QRect(77, 136, 76, 8) << QRect(116, 221, 114, 13);
    QTest::newRow("empty") << QRect(0, 0, 0, 0) << QRect(0, 0, 0, 0);
  }
  void dialogUnits() {
    QFETCH(QRect, units);
    QTEST(DialogUnitsToPixels(units), "pixels");
  }

  void texts() {
    AboutDialog box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About Odrevo v1.0"));
    QCOMPARE(LabelText(box, "titleLabel"), QStringLiteral("Odrevo v1.0"));
    QCOMPARE(LabelText(box, "nameLabel"), QStringLiteral("Odrevo Software"));
    QVERIFY(LabelText(box, "noticeLabel").contains(QStringLiteral("Odrevo developers")));
    // The notice must stay a single line; its label does not wrap either, as a later test checks.
    QVERIFY(!LabelText(box, "noticeLabel").contains(QLatin1Char('\n')));
    QCOMPARE(box.findChild<QPushButton*>("okButton")->text(), QStringLiteral("OK"));
  }

  void links_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    QTest::newRow("home page") << "homePageLink" << "www.example.org" << "https://www.example.org/";
    QTest::newRow("support") << "supportLink" << "support@example.org" << "mailto:support@example.org";
    QTest::newRow("sales") << "salesLink" << "sales@example.org" << "mailto:sales@example.org";
  }
  void links() {
    QFETCH(QString, name);
    QFETCH(QString, target);
    AboutDialog box;
    auto* link = box.findChild<HyperLink*>(name);
    QVERIFY(link);
    // QTEST compares with the current row's "text" column by itself, which is why only the name
    // and the target are fetched above.
    QTEST(link->text(), "text");
    QCOMPARE(link->URL(), target);
    QCOMPARE(link->toolTip(), target);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(link->Underline(), kUnderlineAlways);
  }

  void readableAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("readable");
    QTest::newRow("web") << "https://www.example.org/" << "www.example.org";
    // Only the scheme and the closing slash go; the slash inside the path stays.
    QTest::newRow("plain http, a path") << "http://example.org/odrevo/" << "example.org/odrevo";
    QTest::newRow("mail") << "mailto:help@example.org" << "help@example.org";
    QTest::newRow("nothing to take away") << "example.org" << "example.org";
  }
  void readableAddresses() {
    QFETCH(QString, address);
    QTEST(ReadableAddress(address), "readable");
  }

  void placesOverThePicture() {
    AboutDialog box;
    QCOMPARE(box.size(), QSize(351, 327));
    // Equal smallest and largest sizes are what keep the user from resizing the box.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    // This and the title's place are the pixel results of two rows of the unit test above, so a
    // change of scale shows up in both tests.
    QCOMPARE(box.findChild<QWidget*>("okButton")->geometry(), QRect(135, 299, 75, 23));
    QCOMPARE(box.findChild<QWidget*>("titleLabel")->geometry(), QRect(60, 111, 278, 16));
    // The links keep their left and top edges and take the size of their text.
    QCOMPARE(box.findChild<QWidget*>("supportLink")->pos(), QPoint(114, 203));
    QCOMPARE(box.findChild<QPushButton*>("okButton")->iconSize(), QSize(20, 20));
    // A button reports an icon size even when it has no icon, so the picture itself is checked
    // too.
    QVERIFY(!box.findChild<QPushButton*>("okButton")->icon().isNull());
  }

  void titleFace() {
    AboutDialog box;
    const QFont font = box.findChild<QLabel*>("titleLabel")->font();
    QVERIFY(font.bold());
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    // 16 pixels is the height of the title's label, so a taller face would be cut off. The next
    // check shows that the limit follows the argument of TitleFont.
    QVERIFY(QFontMetrics(font).height() <= 16);
    QVERIFY(QFontMetrics(TitleFont(17)).height() <= 17);
    // pixelSize() is -1 for a font sized in points, so this also demands a title sized in pixels.
    // The name label is read through fontInfo(), which gives pixels however its font was set.
    QVERIFY(font.pixelSize() > box.findChild<QLabel*>("nameLabel")->fontInfo().pixelSize());
  }

  void theLabelsAreTransparentAndDark() {
    AboutDialog box;
    for (const char* name : {"titleLabel", "noticeLabel", "nameLabel"}) {
      // Searching by the derived type makes a plain QLabel under the same name fail here.
      auto* label = box.findChild<TransparentLabel*>(QLatin1String(name));
      QVERIFY2(label, name);
      QVERIFY(!label->autoFillBackground());
      QVERIFY(!label->wordWrap());
      QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
      QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
  }

  void newLabelTextRepaintsWhatLiesUnderIt() {
    PaintRecorder parent;
    parent.resize(200, 100);
    auto* label = new TransparentLabel(&parent);
    label->setGeometry(10, 20, 120, 16);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // The paints caused by showing the window are served first and then forgotten, so what is
    // recorded afterwards comes from the new text alone.
    QCoreApplication::processEvents();
    parent.painted = QRegion();
    label->SetText(QStringLiteral("Odrevo v1.0"));
    QCOMPARE(label->text(), QStringLiteral("Odrevo v1.0"));
    // No events are served between SetText and this check, so a repaint that was merely scheduled
    // would fail it. The intersection allows the parent to paint more than the label's area.
    QCOMPARE(parent.painted.intersected(label->geometry()), QRegion(label->geometry()));  // at once
  }

  void enterAndEscapeLeaveTheBoxOpen_data() {
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<int>("key");
    // Two receivers and three keys make six rows. The button is tried as well because a key it
    // does not take passes on to the box.
    for (const QString& receiver : {QString(), QStringLiteral("okButton")}) {
      const QByteArray at = receiver.isEmpty() ? "the box" : "the OK button";
      QTest::newRow("Return at " + at) << receiver << int(Qt::Key_Return);
      QTest::newRow("Enter at " + at) << receiver << int(Qt::Key_Enter);
      QTest::newRow("Escape at " + at) << receiver << int(Qt::Key_Escape);
    }
  }
  void enterAndEscapeLeaveTheBoxOpen() {
    QFETCH(QString, receiver);
    QFETCH(int, key);
    AboutDialog box;
    ShowAndWait(box);
    bool finished = false;
    // Hiding and finishing are watched separately, so a box that ended without vanishing, or
    // vanished without ending, is caught too.
    connect(&box, &QDialog::finished, [&finished] { finished = true; });
    QTest::keyClick(Part(box, receiver), Qt::Key(key));
    QVERIFY(box.isVisible());
    QVERIFY(!finished);
  }

  // Without a mouse: Tab reaches each link in turn and Enter opens it, the box staying open; a screen
  // reader sees each as a link with its words as name and a press action.
  void theLinksAreReachedByTabAndOpenedByEnter() {
    AboutDialog box;
    QStringList opened;
    for (HyperLink* link : {box.HomePageLink(), box.SupportLink(), box.SalesLink()}) {
      link->SetOpener([&opened](const QString& target) {
        opened.append(target);
        return 42;
      });
    }
    ShowAndWait(box);
    box.activateWindow();
    // Focus needs an active window, and the Tab count below starts from the OK button; without
    // this wait the first Tab could start elsewhere.
    QTRY_VERIFY(box.findChild<QPushButton*>("okButton")->hasFocus());
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
      // Each Tab goes to whatever holds the focus now, so opening a link must leave the focus on
      // it or the next round would start from the wrong place.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      auto* link = qobject_cast<HyperLink*>(QApplication::focusWidget());
      QVERIFY(link);
      reached.append(link->objectName());
      QTest::keyClick(link, Qt::Key_Return);
    }
    QCOMPARE(reached, (QStringList{"homePageLink", "supportLink", "salesLink"}));
    QCOMPARE(opened, (QStringList{box.HomePageLink()->URL(), box.SupportLink()->URL(), box.SalesLink()->URL()}));
    QVERIFY(box.isVisible());

    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(box.SupportLink());
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), box.SupportLink()->text());
    QVERIFY(link->actionInterface());
    QVERIFY(link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press action may open the link after doAction has returned, hence the wait. Three
    // openings came from Enter, so the fourth is this one.
    QVERIFY(WaitUntil([&] { return opened.size() == 4; }, 5000));
  }

  void spaceStillPressesTheFocusedButton() {
    AboutDialog box;
    ShowAndWait(box);
    box.activateWindow();
    QTRY_VERIFY(box.findChild<QPushButton*>("okButton")->hasFocus());
    // Space is the key left for pressing OK without a mouse, since Return and Enter are ignored.
    QTest::keyClick(box.findChild<QPushButton*>("okButton"), Qt::Key_Space);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
  }

  void theOkButtonEndsTheModalBox() {
    AboutDialog box;
    // The handler has to be set up before exec(), which does not return until the box ends.
    OnNextModal<AboutDialog>([](AboutDialog* shown) {
      QTest::mouseClick(shown->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
  }

  void theCloseBoxEndsTheModalBox() {
    AboutDialog box;
    OnNextModal<AboutDialog>([](AboutDialog* shown) { shown->close(); });
    // Closing by the window's close box gives Rejected, which tells it apart from OK.
    QCOMPARE(box.exec(), int(QDialog::Rejected));
  }

  void theBackgroundPictureFillsTheTopLeft() {
    const QPixmap picture = LoadPicture(Picture::kAboutBackground);
    // The picture is larger than the box of 351 by 327, so 9 columns at the right and 7 rows at
    // the bottom do not show.
    QCOMPARE(picture.size(), QSize(360, 334));
    AboutDialog box(nullptr, picture);
    const QImage shown = box.grab().toImage();
    const QImage expected = picture.toImage();
    // Equal colours at equal coordinates mean the picture is drawn unscaled from the corner. (350,
    // 326) is the very last pixel of the box, and the points keep clear of the title and the OK
    // button.
    for (const QPoint at : {QPoint(0, 0), QPoint(5, 300), QPoint(350, 326), QPoint(200, 40)}) {
      QCOMPARE(shown.pixelColor(at), expected.pixelColor(at));
    }
  }

  void withoutItsPictureTheBoxKeepsItsUsualBackground() {
    // A null picture stands for one that could not be loaded; the box must still build its labels.
    AboutDialog box(nullptr, QPixmap());
    const QImage shown = box.grab().toImage();
    QCOMPARE(shown.pixelColor(3, 3), box.palette().color(QPalette::Window));
    QCOMPARE(box.findChild<QLabel*>("titleLabel")->text(), QStringLiteral("Odrevo v1.0"));
  }

  void theLinksStayUnderlinedHoveredOrNot() {
    AboutDialog box;
    ShowAndWait(box);
    for (HyperLink* link : {box.HomePageLink(), box.SupportLink(), box.SalesLink()}) {
      QVERIFY(link->font().underline());
      QTest::mouseMove(link, QPoint(3, 3));
      QVERIFY(link->Hovered());
      QCOMPARE(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
      QVERIFY(link->font().underline());
      // The pointer is moved onto the box itself so that the link sees it leave; hover and colour
      // must both go back before the next link is tried.
      QTest::mouseMove(&box, QPoint(5, 5));
      QVERIFY(!link->Hovered());
      QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 238));
      QVERIFY(link->font().underline());
    }
  }

  void linkErrorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("26") << 26 << "Unable to open hyperlink:\n\nA sharing violation occurred. ";
    // Codes above 32 mean success, so an unknown failure through a click is one of the gaps below.
    QTest::newRow("4, unknown") << 4 << "Unable to open hyperlink:\n\nUnknown Error (4) occurred.";
    QTest::newRow("31, no opener on this desktop")
        << 31 << "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.";
  }
  void linkErrorTexts() {
    QFETCH(int, code);
    MessageAnswerer answers;
    AboutDialog box;
    ShowAndWait(box);
    QStringList opened;
    // The opener hands back the row's code as its result, so the failure path runs without a real
    // failed opening.
    box.SupportLink()->SetOpener([&opened, code](const QString& target) {
      opened.append(target);
      return code;
    });
    QTest::mouseClick(box.SupportLink(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(opened, QStringList{QStringLiteral("mailto:support@example.org")});
    // The count is checked first because a failed QCOMPARE ends the test, which keeps the index 0
    // below within the list.
    QCOMPARE(answers.Messages().size(), std::size_t(1));
    QTEST(answers.Messages()[0].text, "text");
    QCOMPARE(answers.Messages()[0].caption, QStringLiteral("Odrevo"));
    QCOMPARE(answers.Messages()[0].style, kMessageExclamation);
    // A failed opening must not mark the link as visited, nor close the box.
    QVERIFY(!box.SupportLink()->Visited());
    QVERIFY(box.isVisible());
  }

  void aVisitedLinkIsForgottenWithTheBox() {
    // Any result above 32 would do; only a successful opening marks a link as visited.
    auto opensEverything = [](const QString&) { return 42; };
    {
      AboutDialog box;
      ShowAndWait(box);
      box.HomePageLink()->SetOpener(opensEverything);
      QTest::mouseClick(box.HomePageLink(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
      QVERIFY(box.HomePageLink()->Visited());
      QCOMPARE(box.HomePageLink()->palette().color(QPalette::WindowText), QColor(85, 26, 139));
    }
    // The first box is gone by now, so a visited mark seen here could only come from state shared
    // between boxes.
    AboutDialog again;
    QVERIFY(!again.HomePageLink()->Visited());
    QCOMPARE(again.HomePageLink()->palette().color(QPalette::WindowText), QColor(0, 0, 238));
  }
};

// The macro builds a plain QApplication, so unlike tests with their own main, these must not cast
// qApp to OdrevoApplication.
QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
