// How soon Stop ends a repair that is inside one huge entry: a damaged drawing whose one entry inflates
// to 1 GiB is repaired in an offscreen window; once that entry is being written, Stop is confirmed and the
// time until the job has ended is taken. Target: under 1 s.
// Run: QT_QPA_PLATFORM=offscreen build/bench/window/stop_big_entry_bench [MiB]

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "app/html_message_box.h"
#include "app/main_frame.h"
#include "salvage/working_folder.h"
#include "window_bench_support.h"
#include "workbench/workbench_view.h"

namespace {

// The bytes written so far into the entry's file (still under its temporary name) below `folder`.
qint64 BytesBeingWritten(const QString& folder) {
  qint64 most = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) most = std::max(most, QFileInfo(it.next()).size());
  return most;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const qint64 mebibytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
  QTemporaryDir scratch;
  qputenv("TMPDIR", scratch.path().toUtf8());
  SetMessageBoxAnswerer([](const QString&, const QString&, int) { return kMessageResultYes; });

  const QString damaged = scratch.filePath(QStringLiteral("huge.odg"));
  {
    LocalHeaderWriter zip(damaged);
    zip.DeflatedZeros("Pictures/huge.bmp", static_cast<std::uint32_t>(mebibytes << 20));
  }
  std::printf("damaged file: one deflated entry of %lld MiB (%lld bytes packed)\n", mebibytes,
              QFileInfo(damaged).size());

  MainFrame frame(nullptr, false);
  frame.resize(1024, 700);
  frame.show();
  WorkbenchView& view = *frame.View();
  view.AddSelectedFiles({damaged});
  const QString perFile = QString::fromStdWString(GetWorkingFolderPath()) + QStringLiteral("/huge.odg0");

  QElapsedTimer run;
  run.start();
  view.RepairFiles();
  // Stop once a tenth of the entry is written: the job is well inside it.
  const qint64 tenth = (mebibytes << 20) / 10;
  ServeUntil([&] { return !view.JobRunning() || BytesBeingWritten(perFile) >= tenth; });
  if (!view.JobRunning()) {
    std::printf("the job ended before Stop could be pressed (%.2f s)\n", run.elapsed() / 1000.0);
    return 1;
  }
  const double before = run.elapsed() / 1000.0;
  QElapsedTimer stop;
  stop.start();
  view.StopJob();
  ServeUntil([&] { return !view.JobRunning(); });
  const double stopMs = stop.nsecsElapsed() / 1e6;
  std::printf("Stop confirmed after %.2f s inside the entry -> job ended after %.1f ms (target < 1000: %s)\n", before,
              stopMs, stopMs < 1000 ? "met" : "NOT met");
  return 0;
}
