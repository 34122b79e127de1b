// The search for one flipped bit: its cost per damaged entry of 100 KiB, 1 MiB and 16 MiB of drawing
// XML (one bit flipped at places spread over the compressed data, one place per repetition; the
// median and the worst over the repetitions are the figures), alone and with a thread keeping the
// other core busy (the work budget makes the restored count the same; only the time may differ);
// what a hostile file costs: entries of random bytes whose headers claim deflated data with a CRC-32;
// and what one try costs: the screening decoder from its nearest copy against zlib re-inflating from
// its nearest snapshot to the stream's end, as a try without the screen would.
//
//   build/bench/bit_restore_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//   build/bench/bit_restore_bench --benchmark_filter=Tries

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "raw_deflate.h"
#include "salvage/restore/flipped_bit_search.h"
#include "salvage/restore/screening_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes DrawingXml(std::size_t size) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content><office:body><office:drawing>";
  std::uint32_t r = 18;
  for (int i = 0; xml.size() < size; ++i) {
    r = r * 1103515245u + 12345u;
    if (i % 40 == 0) xml += "<draw:page draw:name=\"page" + std::to_string(i / 40) + "\">";
    xml += "<draw:custom-shape draw:style-name=\"gr" + std::to_string(r % 9) + "\" svg:x=\"" +
           std::to_string(r % 2000) + "cm\" svg:y=\"" + std::to_string((r >> 11) % 2800) + "cm\"><text:p>Shape " +
           std::to_string(r >> 20) + "</text:p></draw:custom-shape>";
    if (i % 40 == 39) xml += "</draw:page>";
  }
  xml.resize(size);
  return Bytes(xml.begin(), xml.end());
}

double Worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// A thread that keeps one core busy while it lives (the bench's "other core busy" column).
class BusyCore {
 public:
  explicit BusyCore(bool busy) {
    if (!busy) return;
    thread_ = std::thread([this] {
      std::uint64_t x = 1;
      while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005u + 1;
      benchmark::DoNotOptimize(x);
    });
  }
  ~BusyCore() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One repetition, one damaged entry: the bit flipped moves through the stream from repetition to
// repetition (a prime stride, so the places spread over the compressed data).
void BM_SearchPerDamagedEntry(benchmark::State& state) {
  static std::size_t repetition = 0;
  const auto size = static_cast<std::size_t>(state.range(0));
  static std::size_t preparedSize = 0;
  static Bytes plain, stream;
  if (preparedSize != size) {
    plain = DrawingXml(size);
    stream = RawDeflate(plain);
    preparedSize = size;
    repetition = 0;
  }
  const ExpectedOutput expected{static_cast<std::uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size()))),
                                plain.size(), true};
  const std::uint64_t bits = stream.size() * 8;
  const std::uint64_t turn = repetition++;
  const std::uint64_t bit = (bits * ((turn * 7) % 19) / 19 + (turn + 1) * 13) % bits;
  Bytes damaged = stream;
  damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
  double restored = 0, tries = 0;
  const BusyCore busy(state.range(1) != 0);
  for (auto _ : state) {
    RestoreBudget budget(nullptr);
    EntryAllowance allowance = budget.ForEntry(damaged.size(), plain.size());
    const FlipSearchResult found = FindFlippedBit(damaged, expected, allowance);
    restored = found.bit.has_value() ? 1 : 0;
    tries = static_cast<double>(allowance.tries());
  }
  state.counters["restored"] = restored;
  state.counters["tries"] = tries;
  state.counters["compressed_KiB"] = static_cast<double>(stream.size()) / 1024;
}
BENCHMARK(BM_SearchPerDamagedEntry)
    ->ArgNames({"size", "other_core_busy"})
    ->ArgsProduct({{100 << 10, 1 << 20, 16 << 20}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("worst", Worst);

// A hostile file: `range(0)` entries of 256 KiB random bytes, each claiming deflated data with a
// CRC-32 and a 1 MiB output; the whole file's search, within the default budget.
void BM_HostileFile(benchmark::State& state) {
  std::vector<Bytes> entries;
  std::uint32_t r = 7;
  for (int e = 0; e < state.range(0); ++e) {
    Bytes garbage(256 << 10);
    for (auto& b : garbage) b = static_cast<std::uint8_t>((r = r * 1664525u + 1013904223u) >> 24);
    entries.push_back(std::move(garbage));
  }
  double tries = 0;
  for (auto _ : state) {
    RestoreBudget budget(nullptr);
    for (Bytes& garbage : entries) {
      EntryAllowance allowance = budget.ForEntry(garbage.size(), 1 << 20);
      benchmark::DoNotOptimize(FindFlippedBit(garbage, {0xDEADBEEFu, 1 << 20, true}, allowance));
    }
    tries = static_cast<double>(budget.triesSpent());
  }
  state.counters["tries"] = tries;
}
BENCHMARK(BM_HostileFile)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// One megabyte of drawing XML and its stream; the tries below flip bits spread over it.
struct TriedStream {
  Bytes plain = DrawingXml(1 << 20);
  Bytes stream = RawDeflate(plain);
  std::uint64_t Bit(std::uint64_t turn) const { return (turn * 7919 * 61) % (stream.size() * 8 - 64) + 32; }
};

const TriedStream& Tried() {
  static const TriedStream tried;
  return tried;
}

// A try by the screen: from its copy nearest before the bit (copies every 4 Kbit, as the search keeps
// them away from the sign of damage; near it they lie closer), decoded with the bit flipped until a rule
// breaks or 4 Kbit past the bit.
void BM_TriesScreened(benchmark::State& state) {
  const TriedStream& t = Tried();
  const ScreenRules rules{t.plain.size(), true, true};
  std::vector<ScreeningDecoder> copies{ScreeningDecoder(t.stream, rules)};
  for (ScreeningDecoder d = copies.front(); d.Run(d.position() + 4096) == ScreenStop::Reached;) copies.push_back(d);
  ScreeningDecoder scratch = copies.front();
  std::uint64_t turn = 0;
  for (auto _ : state) {
    const std::uint64_t bit = t.Bit(turn++);
    auto after = std::upper_bound(copies.begin(), copies.end(), bit,
                                  [](std::uint64_t b, const ScreeningDecoder& d) { return b < d.position(); });
    scratch = *std::prev(after);
    scratch.FlipBit(bit);
    benchmark::DoNotOptimize(scratch.Run(bit + 4096));
  }
  state.counters["tries_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TriesScreened)->Unit(benchmark::kMicrosecond);

// A try by zlib: from its snapshot nearest before the bit's byte (every 2 KiB of input, as the search
// keeps them), the stream with the bit flipped inflated to its end or its first error.
void BM_TriesZlib(benchmark::State& state) {
  const TriedStream& t = Tried();
  struct Snapshot {
    std::shared_ptr<z_stream> z;
    std::uint64_t inputBytes;
  };
  auto release = [](z_stream* z) {
    inflateEnd(z);
    delete z;
  };
  std::vector<Snapshot> snapshots;
  Bytes out(64 << 10), flipped = t.stream;
  {
    std::shared_ptr<z_stream> z(new z_stream{}, release);
    inflateInit2(z.get(), -MAX_WBITS);
    for (std::uint64_t at = 0; at < t.stream.size(); at += 2048) {
      std::shared_ptr<z_stream> copy(new z_stream{}, release);
      inflateCopy(copy.get(), z.get());
      snapshots.push_back({copy, z->total_in});
      z->next_in = const_cast<std::uint8_t*>(t.stream.data()) + at;
      z->avail_in = static_cast<uInt>(std::min<std::uint64_t>(2048, t.stream.size() - at));
      while (z->avail_in > 0) {
        z->next_out = out.data();
        z->avail_out = static_cast<uInt>(out.size());
        if (inflate(z.get(), Z_NO_FLUSH) != Z_OK) break;
      }
    }
  }
  std::uint64_t turn = 0;
  for (auto _ : state) {
    const std::uint64_t bit = t.Bit(turn++);
    auto after = std::upper_bound(snapshots.begin(), snapshots.end(), bit / 8,
                                  [](std::uint64_t byte, const Snapshot& s) { return byte < s.inputBytes; });
    const Snapshot& from = *std::prev(after);
    z_stream z{};
    inflateCopy(&z, from.z.get());
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    z.next_in = flipped.data() + from.inputBytes;
    z.avail_in = static_cast<uInt>(flipped.size() - from.inputBytes);
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
    }
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    inflateEnd(&z);
  }
  state.counters["tries_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TriesZlib)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
