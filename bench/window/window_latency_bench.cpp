// How responsive the window stays while a large damaged file is repaired: a 10 ms timer on the
// interface thread records how late each of its ticks fires (the event loop's latency) while the repair
// scans a file of 500 MB; then Stop is confirmed and the time until the job has ended is taken.
// Target: every tick under 100 ms late. Offscreen, so it runs without a display.
// Run: QT_QPA_PLATFORM=offscreen build/bench/window/window_latency_bench [size-in-MB] [stop-after-ms]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/html_message_box.h"
#include "app/main_frame.h"
#include "workbench/file_list.h"
#include "workbench/workbench_view.h"

namespace {

// Random bytes with a real drawing every 50 MB, so the scan both searches and finds entries.
QString MakeDamagedFile(const QString& folder, qint64 megabytes, const QByteArray& drawing) {
  const QString path = QDir(folder).filePath(QStringLiteral("large.odg"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray noise(1 << 20, Qt::Uninitialized);
  for (qint64 mb = 0; mb < megabytes; ++mb) {
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    file.write(noise);
    if (mb % 50 == 25) file.write(drawing);
  }
  return path;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const qint64 megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 500;
  const int stopAfterMs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3000;
  QTemporaryDir scratch;
  qputenv("TMPDIR", scratch.path().toUtf8());
  QFile drawingFile(QStringLiteral(ODREVO_BENCH_DRAWING));
  drawingFile.open(QIODevice::ReadOnly);
  const QString damaged = MakeDamagedFile(scratch.path(), megabytes, drawingFile.readAll());
  std::printf("damaged file: %lld MB of random bytes with a drawing every 50 MB\n", megabytes);

  SetMessageBoxAnswerer([](const QString&, const QString&, int) { return kMessageResultYes; });
  MainFrame frame(nullptr, false);
  frame.resize(1024, 700);
  frame.show();
  WorkbenchView& view = *frame.View();
  view.AddSelectedFiles({damaged});

  std::vector<double> lateness;
  QElapsedTimer clock;
  clock.start();
  qint64 expected = 10;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    lateness.push_back(std::max<qint64>(0, clock.elapsed() - expected));
    expected = clock.elapsed() + 10;
    frame.update();  // every tick also asks for a repaint, as a user moving things would
  });
  tick.start(10);

  QElapsedTimer run;
  run.start();
  view.RepairFiles();
  // Let the scan run for a while, then stop it as a user would.
  QElapsedTimer stopClock;
  QTimer::singleShot(stopAfterMs, &frame, [&] {
    stopClock.start();
    view.StopJob();
  });
  while (view.JobRunning()) app.processEvents(QEventLoop::AllEvents, 5);
  tick.stop();

  std::printf("job ran %.2f s; event-loop latency over %zu ticks: median %.1f ms, p99 %.1f ms, max %.1f ms\n",
              run.elapsed() / 1000.0, lateness.size(), Percentile(lateness, 0.5), Percentile(lateness, 0.99),
              Percentile(lateness, 1.0));
  if (stopClock.isValid()) std::printf("Stop confirmed -> job ended after %lld ms\n", stopClock.elapsed());
  std::printf("target: every tick under 100 ms late: %s\n", Percentile(lateness, 1.0) < 100 ? "met" : "NOT met");
  return 0;
}
