// The window reads the user's damaged files and never changes them: every source keeps its bytes, its
// modification time and its mode, and its folder keeps its listing, through Repair and Save with the
// pictures extracted.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "support/source_files.h"
#include "window_support/window_test_support.h"
#include "workbench/prompt_edit.h"
#include "workbench/workbench_view.h"

class SourcesUntouchedTest : public QObject {
  Q_OBJECT
 private slots:
  void repairAndSaveLeaveEverySourceAsItWas() {
    WindowTestEnvironment env;
    MessageAnswerer answers(kMessageResultOk);
    TestHost host;
    WorkbenchView view(host);
    const std::string folder = env.Path(QStringLiteral("sources")).toStdString();
    QStringList paths;
    for (const std::string& source : MakeSources(folder)) paths.append(QString::fromStdString(source));
    QVERIFY(QDir().mkpath(env.Path(QStringLiteral("out"))));
    const SourceStates before = StateOf(folder);

    view.AddSelectedFiles(paths);
    view.RepairFiles();
    view.WaitForJob();
    QVERIFY(StateOf(folder) == before);

    view.Destination()->SetText(env.Path(QStringLiteral("out")));
    view.MediaCheck()->setChecked(true);
    view.SaveFiles();
    view.WaitForJob();
    QVERIFY(StateOf(folder) == before);
    QVERIFY(QFileInfo(env.Path(QStringLiteral("out/ODREP_cut.odg"))).isFile());
    QVERIFY(QFileInfo(env.Path(QStringLiteral("out/mixed_pictures.odg_MediaContent"))).isDir());
  }
};

QTEST_MAIN(SourcesUntouchedTest)
#include "sources_untouched_window_test.moc"
