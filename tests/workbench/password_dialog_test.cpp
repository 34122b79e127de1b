// The password dialog a repair shows for a protected file: asked from the worker thread through the
// window's job surface, answered in its own modal loop (from a timer, as a user would), and what was
// typed reaches the repair only when the user pressed OK.

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "window_support/window_test_support.h"
#include "workbench/password_dialog.h"
#include "workbench/window_surface.h"
#include "workbench/workbench_view.h"

class PasswordDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void answersReachTheRepairOnlyThroughOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("given");
    QTest::newRow("typed and OK") << QStringLiteral("pässwort 26") << int(QDialogButtonBox::Ok) << true;
    QTest::newRow("typed and Cancel") << QStringLiteral("pässwort 26") << int(QDialogButtonBox::Cancel) << false;
    QTest::newRow("nothing typed and OK") << QString() << int(QDialogButtonBox::Ok) << false;
  }
  void answersReachTheRepairOnlyThroughOk() {
    QFETCH(QString, typed);
    QFETCH(int, button);
    QFETCH(bool, given);
    WindowTestEnvironment env;
    TestHost host;
    WorkbenchView view(host);
    QString shownText;
    bool hidden = false;
    OnNextModal<QDialog>([&](QDialog* dialog) {
      QCOMPARE(dialog->objectName(), QString(PasswordDialog::kObjectName));
      auto* edit = dialog->findChild<QLineEdit*>(PasswordDialog::kEditName);
      QVERIFY(edit);
      hidden = edit->echoMode() == QLineEdit::Password;
      shownText = dialog->findChild<QLabel*>(QStringLiteral("passwordText"))->text();
      // Typed key by key; a letter no key of the test's keyboard makes comes as an input method would.
      for (const QChar c : typed) {
        if (c.unicode() < 0x80)
          QTest::keyClick(edit, c.toLatin1());
        else
          edit->insert(QString(c));
      }
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::StandardButton(button))->click();
    });
    // Asked from a worker, as the repair job asks: the dialog runs on the interface thread.
    std::string password;
    std::atomic<bool> done{false};
    bool answered = false;
    std::thread worker([&] {
      answered = view.Surface().AskPassword(L"/drawings/<b>locked.odg", password);
      done = true;
    });
    QVERIFY(WaitUntil([&] { return done.load(); }));
    worker.join();
    QCOMPARE(answered, given);
    QCOMPARE(QString::fromStdString(password), given ? typed : QString());
    QVERIFY(hidden);
    QVERIFY2(shownText.startsWith(QStringLiteral("<b>locked.odg is password-protected.")), qPrintable(shownText));
  }
};

QTEST_MAIN(PasswordDialogTest)
#include "password_dialog_test.moc"
