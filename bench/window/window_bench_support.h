#pragma once
// Shared pieces of the window's benchmarks: damaged drawings built at run time (nothing big is kept in
// the repository), an event-loop stall probe, and waiting without spinning the interface thread.

#include <zlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

// Writes ZIP local headers and their data, as a damaged drawing keeps them (no central directory).
class LocalHeaderWriter {
 public:
  explicit LocalHeaderWriter(const QString& path) : file_(path) { file_.open(QIODevice::WriteOnly); }

  void Stored(const std::string& name, const std::string& data) {
    Header(name, 0, static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(data.size()));
    file_.write(data.data(), static_cast<qint64>(data.size()));
  }

  void Deflated(const std::string& name, const std::string& data) {
    std::string packed(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    Header(name, 8, static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(data.size()));
    file_.write(packed.data(), static_cast<qint64>(packed.size()));
  }

  // One deflated entry of `size` zero bytes, compressed piece by piece so memory stays small.
  void DeflatedZeros(const std::string& name, std::uint32_t size) {
    const qint64 headerAt = file_.pos();
    Header(name, 8, 0, size);
    std::string in(1 << 20, '\0'), out(1 << 20, '\0');
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::uint64_t left = size;
    int flush = Z_NO_FLUSH;
    do {
      const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, in.size()));
      left -= piece;
      flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
      z.next_in = reinterpret_cast<Bytef*>(in.data());
      z.avail_in = piece;
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        file_.write(out.data(), static_cast<qint64>(out.size() - z.avail_out));
      } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    const auto packed = static_cast<std::uint32_t>(z.total_out);
    deflateEnd(&z);
    const qint64 end = file_.pos();
    file_.seek(headerAt + 18);
    Le32(packed);
    file_.seek(end);
  }

 private:
  void Le16(std::uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    file_.write(b, 2);
  }
  void Le32(std::uint32_t v) {
    Le16(static_cast<std::uint16_t>(v));
    Le16(static_cast<std::uint16_t>(v >> 16));
  }
  void Header(const std::string& name, std::uint16_t method, std::uint32_t packed, std::uint32_t size) {
    file_.write("PK\x03\x04", 4);
    Le16(20);
    Le16(0);
    Le16(method);
    Le32(0);  // time and date
    Le32(0);  // CRC-32
    Le32(packed);
    Le32(size);
    Le16(static_cast<std::uint16_t>(name.size()));
    Le16(0);
    file_.write(name.data(), static_cast<qint64>(name.size()));
  }

  QFile file_;
};

// Records the longest time the interface thread's event loop did not get round to a 5 ms timer.
class StallProbe {
 public:
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longestNs_ = std::max(longestNs_, now - lastNs_);
      lastNs_ = now;
    });
  }
  void Start() {
    clock_.start();
    lastNs_ = 0;
    longestNs_ = 0;
    timer_.start(kPeriodMs);
  }
  void Stop() { timer_.stop(); }
  // The longest gap between two ticks beyond the timer's own period.
  double LongestStallMs() const { return std::max<double>(0, longestNs_ / 1e6 - kPeriodMs); }

 private:
  static constexpr int kPeriodMs = 5;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastNs_ = 0;
  qint64 longestNs_ = 0;
};

// Serves events until `done` holds, checking every few milliseconds without spinning.
inline void ServeUntil(const std::function<bool()>& done) {
  if (done()) return;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  poll.start(2);
  loop.exec();
}
