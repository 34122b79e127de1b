// How long the window stops answering while a big working folder is cleared: the working folder holds
// three per-file folders of 40,000 files each (120,000 files), and each command that clears it (start-up,
// Select files, Repair files, Remove files of the last row) is timed with a 5 ms timer on the interface
// thread, from the command until the files are gone. Target: the longest stall under 100 ms.
// Run: QT_QPA_PLATFORM=offscreen build/bench/window/folder_delete_bench [files]

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "app/html_message_box.h"
#include "app/main_frame.h"
#include "salvage/working_folder.h"
#include "window_bench_support.h"
#include "workbench/file_list.h"
#include "workbench/workbench_view.h"

namespace {

// `files` small files in three per-file folders of 40 subfolders each, as a repair of three big
// drawings leaves them.
void FillWorkingFolder(int files) {
  const std::string working = QString::fromStdWString(GetWorkingFolderPath()).toStdString();
  const int perFolder = files / 3;
  for (int drawing = 0; drawing < 3; ++drawing) {
    const std::string perFile = working + "/big.odg" + std::to_string(drawing);
    for (int i = 0; i < perFolder; ++i) {
      const std::string sub = perFile + "/Pictures" + std::to_string(i % 40);
      if (i < 40) QDir().mkpath(QString::fromStdString(sub));
      const int fd = ::open((sub + "/p" + std::to_string(i) + ".png").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        (void)::write(fd, "picture", 7);
        ::close(fd);
      }
    }
  }
}

void Report(const char* command, int files, double commandMs, double totalMs, double stallMs) {
  std::printf("%-22s %d files: command %7.1f ms, gone after %7.1f ms, longest stall %6.1f ms (target < 100: %s)\n",
              command, files, commandMs, totalMs, stallMs, stallMs < 100 ? "met" : "NOT met");
}

// Fills the working folder, then runs `command` from inside the event loop and serves events until the
// view has no folder left to delete.
void Measure(const char* name, int files, WorkbenchView& view, const std::function<void()>& command) {
  FillWorkingFolder(files);
  StallProbe probe;
  probe.Start();
  QElapsedTimer clock;
  clock.start();
  double commandMs = 0;
  bool ran = false;
  QTimer::singleShot(20, [&] {
    QElapsedTimer inside;
    inside.start();
    command();
    commandMs = inside.nsecsElapsed() / 1e6;
    ran = true;
  });
  ServeUntil([&] { return ran && !view.DeletingFolders(); });
  probe.Stop();
  Report(name, files, commandMs, clock.nsecsElapsed() / 1e6 - 20, probe.LongestStallMs());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int files = argc > 1 ? std::atoi(argv[1]) : 120000;
  QTemporaryDir scratch;
  qputenv("TMPDIR", scratch.path().toUtf8());
  SetMessageBoxAnswerer([](const QString&, const QString&, int) { return kMessageResultYes; });

  // Start-up: the frame is made inside the event loop, as the program's first event would.
  {
    std::unique_ptr<MainFrame> frame;
    FillWorkingFolder(files);
    StallProbe probe;
    probe.Start();
    QElapsedTimer clock;
    clock.start();
    double commandMs = 0;
    QTimer::singleShot(20, [&] {
      QElapsedTimer inside;
      inside.start();
      frame = std::make_unique<MainFrame>(nullptr, false);
      frame->show();
      commandMs = inside.nsecsElapsed() / 1e6;
    });
    ServeUntil([&] { return frame && !frame->View()->DeletingFolders(); });
    probe.Stop();
    Report("start-up", files, commandMs, clock.nsecsElapsed() / 1e6 - 20, probe.LongestStallMs());
  }

  MainFrame frame(nullptr, false);
  frame.resize(1024, 700);
  frame.show();
  WorkbenchView& view = *frame.View();
  const QString missing = scratch.filePath(QStringLiteral("absent.odg"));
  Measure("Select files", files, view, [&] { view.AddSelectedFiles({missing}); });
  Measure("Repair files", files, view, [&] { view.RepairFiles(); });
  ServeUntil([&] { return !view.JobRunning(); });
  Measure("Remove the last row", files, view, [&] {
    view.Files()->topLevelItem(0)->setSelected(true);
    view.RemoveFiles();
  });
  return 0;
}
