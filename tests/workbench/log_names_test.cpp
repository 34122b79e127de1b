// The window's log shows names from a damaged file with their control characters escaped, as the
// console does: the lines come through the job surface.

#include <QTest>

#include "salvage/job_surface.h"
#include "window_support/window_test_support.h"
#include "workbench/log_pane.h"
#include "workbench/window_surface.h"
#include "workbench/workbench_view.h"

class LogNamesTest : public QObject {
  Q_OBJECT
 private slots:
  void controlCharactersOfANameAreShownEscaped() {
    WindowTestEnvironment env;
    TestHost host;
    WorkbenchView view(host);
    view.Log()->SetLogText(QString());
    view.Surface().AppendLogLine(L"/d/a.odg \x1b[2J\x1b]0;x\a\rname.xml could not be written: File name too long\r\n",
                                 kBlack);
    view.Surface().AppendLogLine(L"/d/a.odg  Repaired....\r\n", kGreen);
    const QString log = view.Log()->toPlainText();
    QVERIFY2(log.startsWith(QStringLiteral("/d/a.odg \\x1b[2J\\x1b]0;x\\x07\\x0dname.xml could not be written: "
                                           "File name too long\n/d/a.odg  Repaired....")),
             qPrintable(log));
    QVERIFY(!log.contains(QChar(0x1b)));
    QVERIFY(!log.contains(QChar('\a')));
  }
};

QTEST_MAIN(LogNamesTest)
#include "log_names_test.moc"
