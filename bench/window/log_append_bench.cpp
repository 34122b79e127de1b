// What one log line costs as the pane fills: 100,000 coloured lines are appended to a shown pane and the
// time per line is reported for each block of ten thousand. Target: the last block costs what the first
// did (no work over the whole document per append).
// Run: QT_QPA_PLATFORM=offscreen build/bench/window/log_append_bench [lines]

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "workbench/log_pane.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int block = lines / 10 > 0 ? lines / 10 : 1;
  LogPane pane;
  pane.resize(800, 300);
  pane.show();
  const Colour colours[] = {0x000000, 0x0000FF, 0x008000};
  QElapsedTimer timer;
  timer.start();
  std::printf("%12s %14s\n", "lines", "us per line");
  for (int i = 1; i <= lines; ++i) {
    pane.AppendLogLine(QStringLiteral("/home/user/drawings/file%1.odg Repaired....\r\n").arg(i), colours[i % 3]);
    if (i % block == 0) {
      QApplication::processEvents();
      std::printf("%12d %14.2f\n", i, timer.nsecsElapsed() / 1000.0 / block);
      timer.restart();
    }
  }
  return 0;
}
