// What a repair costs in the window against odrevo-cli on the same files: a drawing of 40,000 entries
// and 300 small real drawings, each repaired whole (scan, extraction, package step) in an offscreen
// window and by `odrevo-cli --extract-to`. Best of three runs each. Target: window / odrevo-cli <= 1.2.
// Run: QT_QPA_PLATFORM=offscreen build/bench/window/repair_cost_bench [entries] [drawings]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>

#include "../program_run.h"
#include "app/html_message_box.h"
#include "app/main_frame.h"
#include "window_bench_support.h"
#include "workbench/workbench_view.h"

namespace {

constexpr int kRuns = 3;

// A drawing of `entries` small parts, half stored pictures and half deflated text parts, after a
// content document.
QString MakeManyEntryDrawing(const QString& folder, int entries) {
  const QString path = QDir(folder).filePath(QStringLiteral("many.odg"));
  LocalHeaderWriter zip(path);
  zip.Stored("mimetype", "application/vnd.oasis.opendocument.graphics");
  zip.Deflated("content.xml", std::string(3000, ' ') + "<office:document-content/>");
  std::string picture(300, '\0');
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 131 + 7);
  const std::string text(800, 'x');
  for (int i = 0; i < entries; ++i) {
    if (i % 2) zip.Stored("Pictures/image" + std::to_string(i) + ".png", picture);
    else zip.Deflated("Objects/part" + std::to_string(i) + ".txt", text + std::to_string(i));
  }
  return path;
}

QStringList CopiesOfTheRealDrawing(const QString& folder, int count) {
  QDir().mkpath(folder);
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    paths.append(QDir(folder).filePath(QStringLiteral("drawing%1.odg").arg(i)));
    QFile::copy(QStringLiteral(ODREVO_BENCH_DRAWING), paths.last());
  }
  return paths;
}

double BestCliSeconds(const QStringList& files, const QString& scratch) {
  double best = std::numeric_limits<double>::max();
  for (int run = 0; run < kRuns; ++run) {
    const QString out = QDir(scratch).filePath(QStringLiteral("cli-out-%1").arg(run));
    std::vector<std::string> argv{ODREVO_CLI_PATH, "--extract-to", out.toStdString()};
    for (const QString& file : files) argv.push_back(file.toStdString());
    best = std::min(best, RunProgram(argv).seconds);
    QDir(out).removeRecursively();
  }
  return best;
}

double BestWindowSeconds(const QStringList& files) {
  MainFrame frame(nullptr, false);
  frame.resize(1024, 700);
  frame.show();
  WorkbenchView& view = *frame.View();
  view.AddSelectedFiles(files);
  double best = std::numeric_limits<double>::max();
  for (int run = 0; run < kRuns; ++run) {
    // The last run's results are deleted first, so that deleting does not share the time of this one.
    view.ClearWorkingFolder();
    ServeUntil([&] { return !view.DeletingFolders(); });
    QElapsedTimer clock;
    clock.start();
    view.RepairFiles();
    ServeUntil([&] { return !view.JobRunning(); });
    best = std::min(best, clock.nsecsElapsed() / 1e9);
  }
  return best;
}

void Compare(const char* what, const QStringList& files, const QString& scratch) {
  BestCliSeconds(files, scratch);  // warms the page cache for both
  const double cli = BestCliSeconds(files, scratch);
  const double window = BestWindowSeconds(files);
  std::printf("%-28s odrevo-cli %7.3f s   window %7.3f s   window/cli %.2f (target <= 1.2: %s)\n", what, cli, window,
              window / cli, window / cli <= 1.2 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int entries = argc > 1 ? std::atoi(argv[1]) : 40000;
  const int drawings = argc > 2 ? std::atoi(argv[2]) : 300;
  QTemporaryDir scratch;
  QDir().mkpath(scratch.filePath(QStringLiteral("tmp")));
  qputenv("TMPDIR", scratch.filePath(QStringLiteral("tmp")).toUtf8());
  SetMessageBoxAnswerer([](const QString&, const QString&, int) { return kMessageResultYes; });

  const QString many = MakeManyEntryDrawing(scratch.path(), entries);
  Compare(qPrintable(QStringLiteral("one drawing, %1 entries").arg(entries)), {many}, scratch.path());
  const QStringList small = CopiesOfTheRealDrawing(scratch.filePath(QStringLiteral("small")), drawings);
  Compare(qPrintable(QStringLiteral("%1 small drawings").arg(drawings)), small, scratch.path());
  return 0;
}
