// Start-up's pure parts: which command-line arguments become rows, and what a stored look value means.

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStyle>
#include <QTest>

#include "app/application_look.h"
#include "app/main_frame.h"
#include "app/odrevo_application.h"
#include "window_support/window_test_support.h"

class StartUpTest : public QObject {
  Q_OBJECT
 private slots:
  void onlyOpenDocumentFilesAmongTheArgumentsAreListed() {
    // Endings are matched without regard to case and the order is kept: of these ten arguments the
    // .txt and .doc ones drop out, and the relative name is made absolute against the current
    // folder.
    const QStringList listed = DocumentArguments(
        {QStringLiteral("/d/a.odg"), QStringLiteral("notes.txt"), QStringLiteral("/d/B.ODG"), QStringLiteral("rel.odg"),
         QStringLiteral("/d/letter.odt"), QStringLiteral("/d/Budget.ODS"), QStringLiteral("/d/talk.odp"),
         QStringLiteral("/d/form.ott"), QStringLiteral("/d/old.doc"), QStringLiteral("/d/plan.otg")});
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(listed, (QStringList{QStringLiteral("/d/a.odg"), QStringLiteral("/d/B.ODG"),
                                  QDir::current().absoluteFilePath(QStringLiteral("rel.odg")), QStringLiteral("/d/letter.odt"),
                                  QStringLiteral("/d/Budget.ODS"), QStringLiteral("/d/talk.odp"),
                                  QStringLiteral("/d/form.ott"), QStringLiteral("/d/plan.otg")}));
  }

  void looks_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("customPalette");
    QTest::newRow("210 plain") << 210 << QStringLiteral("Fusion") << false;
    // The style name is empty here, unlike the other rows, which name Fusion.
    QTest::newRow("212 platform") << 212 << QString() << false;
    QTest::newRow("215 blue") << 215 << QStringLiteral("Fusion") << true;
    QTest::newRow("216 black") << 216 << QStringLiteral("Fusion") << true;
  }
  void looks() {
    QFETCH(int, value);
    const ApplicationLook look = LookFor(value);
    QTEST(look.styleName, "style");
    QTEST(look.customPalette, "customPalette");
  }

  void anUnknownLookIsTheBlueOne() {
    // The second check keeps the first meaningful: the palettes of 215 and 216 differ, so equality
    // with 215 shows which look is the fallback.
    QCOMPARE(LookFor(999).palette, LookFor(215).palette);
    QVERIFY(LookFor(216).palette != LookFor(215).palette);
  }

  void theStoredLookIsReadAndKept() {
    WindowTestEnvironment env;
    // The environment above must exist first, so that this value lands in its own settings file,
    // whose path is checked at the end.
    OpenSettings()->setValue(QStringLiteral("ApplicationLook"), 210);
    {
      // The block destroys this frame before the key is removed, so the next frame starts without
      // a stored value.
      MainFrame frame(nullptr, false);
      QCOMPARE(frame.Look(), 210);
      QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    }
    OpenSettings()->remove(QStringLiteral("ApplicationLook"));
    MainFrame frame(nullptr, false);
    QCOMPARE(frame.Look(), 215);
    // A missing key would read as 0, so 215 here shows that the frame also stored the default it
    // chose.
    QCOMPARE(OpenSettings()->value(QStringLiteral("ApplicationLook")).toInt(), 215);
    QCOMPARE(OpenSettings()->fileName(), env.Path(QStringLiteral("config/Odrevo/Odrevov1.01.conf")));
  }
};

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
