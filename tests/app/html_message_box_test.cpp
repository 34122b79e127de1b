// The one message box: its answerer hook, its answers, its look, links that open and leave it open,
// and calls from a worker thread carried out on the interface thread.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

#include "app/html_message_box.h"
#include "window_support/window_test_support.h"


// Nearly all slots call HtmlMessageBox and check the result it returns, with the answer arranged
// beforehand. A MessageAnswerer gives the result and records text, caption and style, while
// OnNextModal hands the real QMessageBox to a handler that presses its keys or buttons.
class HtmlMessageBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void hookSeesTextCaptionStyleAndAnswers() {
    MessageAnswerer answers(kMessageResultNo);
    QCOMPARE(HtmlMessageBox(nullptr, QStringLiteral("Do you really want to exit?"), QStringLiteral("Odrevo"), 36),
             kMessageResultNo);
    QCOMPARE(answers.Messages().size(), std::size_t{1});
    QCOMPARE(answers.Messages()[0].caption, QStringLiteral("Odrevo"));
    QCOMPARE(answers.Messages()[0].style, 36);
  }

  void workerCallsRunOnTheInterfaceThread() {
    MessageAnswerer answers(kMessageResultYes);
    Qt::HANDLE boxThread = nullptr;
    answers.OnMessage([&](const AnsweredMessage&) { boxThread = QThread::currentThreadId(); });
    // Zero stands for no answer yet, so the wait below works only while kMessageResultYes is not
    // zero.
    int result = 0;
    std::thread worker([&] { result = HtmlMessageBox(nullptr, QStringLiteral("from a worker"), QStringLiteral("Odrevo"), 36); });
    // This wait must come before join: the box is carried out on this thread, so joining at once
    // would block the very thread the worker needs.
    QVERIFY(WaitUntil([&] { return result != 0; }, 10000));
    worker.join();
    QCOMPARE(result, kMessageResultYes);
    QCOMPARE(boxThread, QThread::currentThreadId());
  }

  void questionAnswers_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("yes") << int(QMessageBox::Yes) << kMessageResultYes;
    QTest::newRow("no") << int(QMessageBox::No) << kMessageResultNo;
    // No button has the value -1; questionAnswers takes a negative value as the Escape key, which
    // must answer like No.
    QTest::newRow("escape") << -1 << kMessageResultNo;
  }
  void questionAnswers() {
    QFETCH(int, button);
    // The handler is set before the call, because HtmlMessageBox returns only once the box has
    // been answered.
    OnNextModal<QMessageBox>([button](QMessageBox* box) {
      if (button < 0) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        box->button(static_cast<QMessageBox::StandardButton>(button))->click();
      }
    });
    QTEST(HtmlMessageBox(nullptr, QStringLiteral("Are you sure to stop the running process?"), QStringLiteral("Odrevo"), 36),
          "result");
  }

  void markupLooksAndLinksKeepTheBoxOpen() {
    QString shownText;
    bool openAfterLink = false;
    QString style;
    bool linkExposed = false;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
      shownText = box->text();
      style = box->styleSheet();
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      QVERIFY(label);
      QCOMPARE(label->textFormat(), Qt::RichText);
      // With this off, QLabel emits linkActivated instead of opening the target itself, so the
      // signal sent below takes the same way as a real click.
      QVERIFY(!label->openExternalLinks());
      // A link target that cannot be opened reports nothing and the box stays.
      emit label->linkActivated(QStringLiteral("/nonexistent/odrevo-test-folder"));
      openAfterLink = box->isVisible();
      // A screen reader finds the link as a link, by its words, with a press action.
      QAccessibleInterface* text = QAccessible::queryAccessibleInterface(label);
      QVERIFY(text);
      QCOMPARE(text->childCount(), 1);
      QAccessibleInterface* link = text->child(0);
      QCOMPARE(link->role(), QAccessible::Link);
      // The name is what the user reads, with &amp; decoded to &, and the description is the
      // target from href.
      QCOMPARE(link->text(QAccessible::Name), QStringLiteral("/x & y"));
      QCOMPARE(link->text(QAccessible::Description), QStringLiteral("/x"));
      QVERIFY(link->actionInterface());
      QCOMPARE(link->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
      QCOMPARE(link->parent(), text);
      // A failed check above leaves the lambda early, so this flag also proves that the handler
      // ran to this point.
      linkExposed = true;
      box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(HtmlMessageBox(nullptr, QStringLiteral("Saved to:<br><a href='/x'>/x &amp; y</a>\nsecond line"),
                            QStringLiteral("Odrevo"), 64),
             kMessageResultOk);
    QVERIFY(openAfterLink);
    QVERIFY(linkExposed);
    // Only the line break was turned into <br>; the caller's own markup and the &amp; come through
    // unchanged.
    QCOMPARE(shownText, QStringLiteral("Saved to:<br><a href='/x'>/x &amp; y</a><br>second line"));
    QVERIFY(style.contains(QStringLiteral("rgb(254,236,107)")));
    QVERIFY(style.contains(QStringLiteral("rgb(254,243,169)")));
  }
};

QTEST_MAIN(HtmlMessageBoxTest)
#include "html_message_box_test.moc"
