// The destination field's prompt: never read as input, gone for good at the first key or click.

#include <QTest>

#include "workbench/prompt_edit.h"

namespace {
// Checks that the prompt is kept apart from the field's content: it sits in the placeholder, so
// reading the text gives an empty string. Each test starts from a fresh field with its prompt
// showing. Setting a real text, typing, clicking or clearing the prompt text then ends that state,
// and emptying the field afterwards does not restore it.
const QString kPrompt = QStringLiteral("<Please enter valid path to save repaired Draw file(s)> ");
}

class PromptEditTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    edit_ = std::make_unique<PromptEdit>();
    edit_->SetPromptText(kPrompt);
    edit_->SetPromptColor(QColor(158, 158, 158));
  }

  void promptReadsAsEmptyByEveryPath() {
    QVERIFY(edit_->PromptShowing());
    QCOMPARE(edit_->Text(), QString());
    QCOMPARE(edit_->text(), QString());
    QCOMPARE(edit_->displayText(), QString());
    QCOMPARE(edit_->placeholderText(), kPrompt);
    QCOMPARE(edit_->palette().color(QPalette::PlaceholderText), QColor(158, 158, 158));
  }

  void settingTextFollowsTheRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("promptAfter");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("null text") << QString() << true << QString();
    QTest::newRow("empty text") << QString("") << true << QString();
    // The prompt's own words count as no input, so setting them as text leaves the prompt showing.
    QTest::newRow("the prompt itself") << kPrompt << true << QString();
    QTest::newRow("a folder") << QStringLiteral("/home/me/out") << false << QStringLiteral("/home/me/out");
  }
  void settingTextFollowsTheRules() {
    QFETCH(QString, text);
    edit_->SetText(text);
    QTEST(edit_->PromptShowing(), "promptAfter");
    QTEST(edit_->Text(), "textAfter");
    // The placeholder is filled exactly while the prompt shows.
    QCOMPARE(edit_->placeholderText().isEmpty(), !edit_->PromptShowing());
  }

  void emptyingAfterInputNeverBringsThePromptBack() {
    edit_->SetText(QStringLiteral("/tmp"));
    // The same empty text that leaves a fresh prompt in place must leave a blank field here.
    edit_->SetText(QString(""));
    QVERIFY(!edit_->PromptShowing());
    QCOMPARE(edit_->Text(), QString());
    QVERIFY(edit_->placeholderText().isEmpty());
  }

  void focusKeepsThePromptAndTheFirstKeyEndsIt() {
    edit_->show();
    QVERIFY(QTest::qWaitForWindowExposed(edit_.get()));
    // Widened to make room for the caret behind the long prompt, as its pixel is read from the
    // grabbed picture below.
    edit_->resize(500, edit_->sizeHint().height());
    edit_->activateWindow();
    edit_->setFocus(Qt::TabFocusReason);
    QVERIFY(edit_->PromptShowing());
    // The caret shows after the prompt's last character, not before its "<": the field's own caret is
    // clear, and the one drawn sits right of the prompt, dark on the field.
    const QRect caret = edit_->PromptCaretRect();
    QVERIFY(caret.left() >= edit_->fontMetrics().horizontalAdvance(kPrompt));
    // Focus arrives from the window system through events, so it is waited for before the caret is
    // looked at.
    QTRY_VERIFY(edit_->hasFocus());
    const QImage shown = edit_->grab().toImage();
    QVERIFY(qGray(shown.pixel(caret.center())) < 100);
    QCOMPARE(edit_->palette().color(QPalette::Text).alpha(), 0);
    QTest::keyClick(edit_.get(), Qt::Key_A);
    // The text colour must become visible again with the first key, or the typed letters could not
    // be seen.
    QVERIFY(edit_->palette().color(QPalette::Text).alpha() > 0);
    QVERIFY(!edit_->PromptShowing());
    QCOMPARE(edit_->Text(), QStringLiteral("a"));
    QTest::keyClick(edit_.get(), Qt::Key_Backspace);
    QVERIFY(edit_->placeholderText().isEmpty());
  }

  void aClickEndsThePrompt() {
    edit_->show();
    QTest::mouseClick(edit_.get(), Qt::LeftButton);
    QVERIFY(!edit_->PromptShowing());
    QCOMPARE(edit_->Text(), QString());
  }

  void anEmptyPromptTextEndsThePromptState() {
    edit_->SetPromptText(QString());
    QVERIFY(!edit_->PromptShowing());
  }

 private:
  std::unique_ptr<PromptEdit> edit_;
};

QTEST_MAIN(PromptEditTest)
#include "prompt_edit_test.moc"
