// Help > About in the real application object: the About box opens modally over the main window and the
// command returns at once (a screen reader's press action must not wait for the box); OK ends the box.

#include <QAction>
#include <QPushButton>
#include <QTest>

#include "app/about_dialog.h"
#include "app/main_frame.h"
#include "app/odrevo_application.h"
#include "window_support/window_test_support.h"

class AboutCommandTest : public QObject {
  Q_OBJECT
 private slots:
  void helpAboutRunsTheAboutBoxOverTheFrame() {
    WindowTestEnvironment env;
    auto* application = static_cast<OdrevoApplication*>(qApp);
    MainFrame frame([application](QWidget* owner) { application->About(owner); }, false);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QString caption;
    QWidget* owner = nullptr;
    bool modal = false;
    OnNextModal<AboutDialog>([&](AboutDialog* box) {
      caption = box->windowTitle();
      owner = box->parentWidget();
      modal = box->isModal();
      QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    frame.findChild<QAction*>(QStringLiteral("command%1").arg(Command::kAbout))->trigger();
    QVERIFY(caption.isEmpty());  // the command has returned before anyone answered the box
    QVERIFY(WaitUntil([&] { return !caption.isEmpty(); }, 10000));
    QVERIFY(WaitUntil([&] { return !frame.findChild<AboutDialog*>(); }, 10000));
    QCOMPARE(caption, QStringLiteral("About Odrevo v1.0"));
    QCOMPARE(owner, &frame);
    QVERIFY(modal);
    QVERIFY(!frame.findChild<AboutDialog*>());  // each opening builds its own box and ends it
  }
};

int main(int argc, char** argv) {
  OdrevoApplication application(argc, argv);
  AboutCommandTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "about_command_test.moc"
