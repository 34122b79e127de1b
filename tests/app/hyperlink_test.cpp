// The link control: its colours, underlining, cursor, tooltip and size, what a click opens, and what it
// says when the target cannot be opened.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include "app/hyperlink.h"
#include "app/link_error_text.h"
#include "app/link_rules.h"
#include "window_support/window_test_support.h"

namespace {
// colourRule compares these with a default-built LinkColours, so they have to equal the defaults
// of the control.
const QColor kLinkBlue(0, 0, 238);
const QColor kLinkPurple(85, 26, 139);
const QColor kHoverRed(255, 0, 0);
const QString kTarget = QStringLiteral("https://www.example.org/");

QColor TextColour(const HyperLink& link) { return link.palette().color(QPalette::WindowText); }

// A shown parent with one attached link at (20, 20), whose clicks succeed or fail with `result` and
// whose opened targets are kept.
struct LinkOnPage {
  // The page comes before the link because the link is built with the page as its parent. That
  // parent also deletes the link, so nothing here does.
  QWidget page;
  HyperLink* link = new HyperLink(&page);
  QStringList opened;
  // The opener reads this at each click, so a test can change it between clicks: 42 counts as
  // opened, 2 and 26 as failed.
  int result = 42;

  explicit LinkOnPage(const QString& text = QStringLiteral("www.example.org"), const QString& target = kTarget) {
    page.resize(300, 120);
    link->setGeometry(20, 20, 200, 30);
    link->setText(text);
    link->SetURL(target);
    // The opener keeps a pointer to this object, which therefore has to live as long as its link
    // can be clicked.
    link->SetOpener([this](const QString& what) {
      opened.append(what);
      return result;
    });
    link->Attach();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Leave();  // the mouse may still rest where an earlier test left it
  }
  ~LinkOnPage() { Leave(); }  // so the next page does not open under a resting mouse
  void Hover() { QTest::mouseMove(link, QPoint(2, 2)); }
  // This point lies outside the link even at its first size: the link ends at x 220 and y 50, and
  // the page is 300 by 120.
  void Leave() { QTest::mouseMove(&page, QPoint(290, 110)); }
  void Click() { QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); }
};
}  // namespace

// The rules for colour, underline, fitted size and error text are checked as plain functions from
// data tables, and then again through a real control. LinkOnPage supplies that control with an
// opener that opens nothing and only records the target. The exit status test builds its own link
// without an opener, so that a click really starts xdg-open.
class HyperLinkTest : public QObject {
  Q_OBJECT
 private slots:
  void colourRule_data() {
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("visited");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("plain") << false << false << kLinkBlue;
    QTest::newRow("visited") << false << true << kLinkPurple;
    QTest::newRow("hovered") << true << false << kHoverRed;
    QTest::newRow("hover wins over visited") << true << true << kHoverRed;
  }
  void colourRule() {
    QFETCH(bool, hovered);
    QFETCH(bool, visited);
    QTEST(LinkTextColour(LinkColours{}, hovered, visited), "colour");
  }

  void colourFollowsTheMouseAndTheClicks() {
    LinkOnPage on;
    QCOMPARE(TextColour(*on.link), kLinkBlue);
    on.Hover();
    QVERIFY(on.link->Hovered());
    QCOMPARE(TextColour(*on.link), kHoverRed);
    on.Leave();
    QCOMPARE(TextColour(*on.link), kLinkBlue);
    on.Click();
    QVERIFY(on.link->Visited());
    QCOMPARE(TextColour(*on.link), kLinkPurple);  // the click ends the hover even with the mouse still there
    // The link is already visited here, so this pass shows that leaving goes back to purple and
    // not to blue.
    on.Hover();
    on.Leave();
    QCOMPARE(TextColour(*on.link), kLinkPurple);
  }

  void aFailedClickLeavesTheLinkUnvisitedAndUsable() {
    // The answerer is set up before any click, so that the box of the failed click is answered
    // without a user.
    MessageAnswerer answers;
    LinkOnPage on;
    on.Click();
    QVERIFY(on.link->Visited());
    on.result = 2;
    on.Click();
    // A failure takes back the visited state that the earlier success had set.
    QVERIFY(!on.link->Visited());
    QCOMPARE(TextColour(*on.link), kLinkBlue);
    on.result = 42;
    on.Click();
    QVERIFY(on.link->Visited());
    // The failed click reached the opener too, so the target is recorded three times while only
    // one message was shown.
    QCOMPARE(on.opened, QStringList(3, kTarget));
    QCOMPARE(answers.Messages().size(), std::size_t(1));
  }

  void theDesktopOpenersExitStatusDecides_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("report");  // empty: opened, no report
    QTest::newRow("0 opened") << 0 << QString();
    QTest::newRow("2 file not found") << 2 << LinkErrorText(2);
    // Exit status 3 is not reported under its own number: it must give the text of code 31, not
    // that of code 3, which speaks of a path.
    QTest::newRow("3 no program for it") << 3 << LinkErrorText(31);
    // Code 4 has no text of its own, so the number itself appears in the report.
    QTest::newRow("4 the action failed") << 4 << QStringLiteral("Unable to open hyperlink:\n\nUnknown Error (4) occurred.");
  }
  void theDesktopOpenersExitStatusDecides() {
    QFETCH(int, status);
    QFETCH(QString, report);
    // A stand-in xdg-open, alone on PATH, that ends with `status` once the test lets it.
    QTemporaryDir bin;
    // The script loops until this file exists, which lets the test look at the link while the
    // opener is surely still running. After 200 rounds of 0.05 seconds, about 10 seconds, it ends
    // anyway and cannot hang forever.
    const QString go = bin.filePath(QStringLiteral("go"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nn=0\nwhile [ ! -e '%1' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
                                "exit %2\n").arg(go).arg(status).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The folder comes first so that its xdg-open is found before an installed one; the system
    // folders stay for the script's sleep.
    qputenv("PATH", (bin.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());

    MessageAnswerer answers;
    QWidget page;
    page.resize(300, 120);
    // LinkOnPage is not used here because its own opener would take the place of xdg-open.
    auto* link = new HyperLink(&page);
    link->setGeometry(20, 20, 200, 30);
    link->setText(QStringLiteral("support@example.org"));
    link->SetURL(QStringLiteral("mailto:support@example.org"));
    link->Attach();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // The click has returned while the opener still runs: the window never waits for it.
    QVERIFY(answers.Messages().empty());
    QVERIFY(!link->Visited());
    // Opening for writing creates the empty file, and the temporary closes it at once; the script
    // sees it and ends with its status.
    QFile(go).open(QIODevice::WriteOnly);
    if (report.isEmpty()) {
      QVERIFY(WaitUntil([&] { return link->Visited(); }, 20000));
      // A report could still arrive after the link has turned visited, so the test gives it a
      // little time before checking that none came.
      QTest::qWait(100);
      QVERIFY(answers.Messages().empty());
    } else {
      QVERIFY(WaitUntil([&] { return !answers.Messages().empty(); }, 20000));
      QCOMPARE(answers.Messages()[0].text, report);
      QCOMPARE(answers.Messages()[0].style, kMessageExclamation);
      QVERIFY(!link->Visited());
    }
    qputenv("PATH", path);
  }

  void ownColoursAreUsed() {
    LinkOnPage on;
    // The first colour is for the plain link and the third for the hovered one. The first has to
    // show at once, without a mouse event.
    on.link->SetColours({Qt::darkGreen, Qt::gray, Qt::magenta});
    QCOMPARE(TextColour(*on.link), QColor(Qt::darkGreen));
    on.Hover();
    QCOMPARE(TextColour(*on.link), QColor(Qt::magenta));
  }

  void underlineRule_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("underlined");
    QTest::newRow("while hovered, not hovered") << kUnderlineWhileHovered << false << false;
    QTest::newRow("while hovered, hovered") << kUnderlineWhileHovered << true << true;
    QTest::newRow("never, hovered") << kUnderlineNever << true << false;
    QTest::newRow("never, not hovered") << kUnderlineNever << false << false;
    QTest::newRow("always, hovered") << kUnderlineAlways << true << true;
    QTest::newRow("always, not hovered") << kUnderlineAlways << false << true;
  }
  void underlineRule() {
    QFETCH(int, mode);
    QFETCH(bool, hovered);
    QTEST(LinkUnderlined(mode, hovered), "underlined");
  }

  void underlineModesOnTheControl_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("beforeHover");
    QTest::addColumn<bool>("whileHovered");
    // The row names give the numeric values of the modes, which the test sets explicitly, the
    // default included.
    QTest::newRow("-1, the default") << kUnderlineWhileHovered << false << true;
    QTest::newRow("0") << kUnderlineNever << false << false;
    QTest::newRow("1") << kUnderlineAlways << true << true;
  }
  void underlineModesOnTheControl() {
    QFETCH(int, mode);
    QFETCH(bool, beforeHover);
    LinkOnPage on;
    // The mode is changed after Attach, so the font has to follow straight away and not at the
    // next hover.
    on.link->SetUnderline(mode);
    QCOMPARE(on.link->Underline(), mode);
    QCOMPARE(on.link->font().underline(), beforeHover);
    on.Hover();
    QTEST(on.link->font().underline(), "whileHovered");
    on.Leave();
    QCOMPARE(on.link->font().underline(), beforeHover);
  }

  void handCursorAndTheTargetAsTooltip() {
    LinkOnPage on;
    QCOMPARE(on.link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(on.link->toolTip(), kTarget);
    // A new target given after Attach has to replace the tooltip as well as the stored address.
    on.link->SetURL(QStringLiteral("mailto:sales@example.org"));
    QCOMPARE(on.link->toolTip(), QStringLiteral("mailto:sales@example.org"));
    QCOMPARE(on.link->URL(), QStringLiteral("mailto:sales@example.org"));
  }

  void restingOnTheLinkShowsTheTargetAsTip() {
    LinkOnPage on;
    // The help event is sent directly, which spares the test the delay before Qt shows a tip.
    QHelpEvent rest(QEvent::ToolTip, QPoint(2, 2), on.link->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(on.link, &rest);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), kTarget);
    // The tip is a window shared by the whole application, so it is taken down before the next
    // test.
    QToolTip::hideText();
  }

  void anEmptyTextShowsTheTarget() {
    LinkOnPage on(QString(), kTarget);
    QCOMPARE(on.link->text(), kTarget);
  }

  void anEmptyTargetOpensTheText() {
    // The reverse of the test above: with no target, the text serves as tooltip and as what a
    // click opens.
    LinkOnPage on(QStringLiteral("https://odrevo.example.org/"), QString());
    QCOMPARE(on.link->toolTip(), QStringLiteral("https://odrevo.example.org/"));
    on.Click();
    QCOMPARE(on.opened, QStringList{QStringLiteral("https://odrevo.example.org/")});
  }

  void aReleaseOutsideTheLinkOpensNothing() {
    LinkOnPage on;
    QTest::mousePress(on.link, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // The press was inside the link but the release is 5 pixels outside its corner, so it does not
    // count as a click. The right button opens nothing even inside.
    QTest::mouseRelease(on.link, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
    QTest::mouseClick(on.link, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(on.opened.isEmpty());
  }

  void fitRule_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("fitted");
    const int left = Qt::AlignLeft | Qt::AlignTop;
    QTest::newRow("left, top") << left << QRect(10, 20, 50, 12);
    // The place is 100 wide and the text 50, which leaves 50 over: half of it moves the left edge
    // from 10 to 35, and all of it, for right alignment, to 60.
    QTest::newRow("centred") << int(Qt::AlignHCenter | Qt::AlignTop) << QRect(35, 20, 50, 12);
    QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignTop) << QRect(60, 20, 50, 12);
    // Of the height of 40 the text takes 12; half of the remaining 28 moves the top from 20 to 34.
    QTest::newRow("vertically centred") << int(Qt::AlignLeft | Qt::AlignVCenter) << QRect(10, 34, 50, 12);
    QTest::newRow("centred both ways") << int(Qt::AlignCenter) << QRect(35, 34, 50, 12);
  }
  void fitRule() {
    QFETCH(int, alignment);
    QTEST(FitRectToText(QRect(10, 20, 100, 40), QSize(50, 12), Qt::Alignment(alignment)), "fitted");
  }

  void aTextWiderThanItsPlaceGrowsFromItsKeptEdge() {
    // The right edge stays at 10 + 40 = 50, so a text 60 wide starts at 50 - 60 = -10. Left
    // alignment keeps 10 and grows to the right.
    QCOMPARE(FitRectToText(QRect(10, 20, 40, 10), QSize(60, 10), Qt::AlignRight), QRect(-10, 20, 60, 10));
    QCOMPARE(FitRectToText(QRect(10, 20, 40, 10), QSize(60, 10), Qt::AlignLeft), QRect(10, 20, 60, 10));
  }

  void theLinkTakesTheSizeOfItsUnderlinedText() {
    LinkOnPage on;
    QFont underlined = on.link->font();
    // The expected size is measured with the underline on although the link is not hovered, so the
    // size already fits the hovered look.
    underlined.setUnderline(true);
    QCOMPARE(on.link->geometry(), QRect(QPoint(20, 20), QFontMetrics(underlined).size(0, on.link->text())));
    // With automatic sizing off, a new target must leave the geometry set by hand alone.
    on.link->SetAutoSize(false);
    on.link->setGeometry(20, 20, 200, 30);
    on.link->SetURL(QStringLiteral("https://elsewhere.example.org/"));
    QCOMPARE(on.link->geometry(), QRect(20, 20, 200, 30));
  }

  void errorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("0") << 0 << "The operating system is out\nof memory or resources.";
    QTest::newRow("2") << 2 << "The specified file was not found.";
    QTest::newRow("3") << 3 << "The specified path was not found.";
    QTest::newRow("5") << 5 << "The operating system denied\naccess to the specified file.";
    QTest::newRow("8") << 8 << "There was not enough memory to complete the operation.";
    QTest::newRow("11") << 11 << "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    // The blank at the end belongs to the expected text and must not be trimmed; the failing click
    // test below compares it as well.
    QTest::newRow("26, with its trailing blank") << 26 << "A sharing violation occurred. ";
    QTest::newRow("27") << 27 << "The filename association is\nincomplete or invalid.";
    QTest::newRow("28") << 28 << "The DDE transaction could not\nbe completed because the request timed out.";
    QTest::newRow("29") << 29 << "The DDE transaction failed.";
    QTest::newRow("30") << 30
                        << "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    QTest::newRow("31") << 31 << "There is no application associated\nwith the given filename extension.";
    QTest::newRow("32") << 32 << "The specified dynamic-link library was not found.";
    // Codes without a text, whether in a gap, above the list or negative, fall back to a line that
    // quotes the number.
    QTest::newRow("1, between known codes") << 1 << "Unknown Error (1) occurred.";
    QTest::newRow("99") << 99 << "Unknown Error (99) occurred.";
    QTest::newRow("negative") << -7 << "Unknown Error (-7) occurred.";
  }
  void errorTexts() {
    QFETCH(int, code);
    QFETCH(QString, reason);
    QCOMPARE(LinkErrorText(code), QStringLiteral("Unable to open hyperlink:\n\n") + reason);
  }

  void aFailingClickBeepsAndShowsTheExclamationBox() {
    MessageAnswerer answers;
    LinkOnPage on;
    // Code 26 travels the whole way here: from the opener's result through LinkErrorText into the
    // box with the exclamation style.
    on.result = 26;
    on.Click();
    QCOMPARE(answers.Messages().size(), std::size_t(1));
    QCOMPARE(answers.Messages()[0].text, QStringLiteral("Unable to open hyperlink:\n\nA sharing violation occurred. "));
    QCOMPARE(answers.Messages()[0].caption, QStringLiteral("Odrevo"));
    QCOMPARE(answers.Messages()[0].style, kMessageExclamation);
  }
};

QTEST_MAIN(HyperLinkTest)
#include "hyperlink_test.moc"
