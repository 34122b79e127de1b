// The search for one flipped bit: its cost per damaged entry of 100 KiB, 1 MiB and 16 MiB of drawing
// XML (one bit flipped at places spread over the compressed data, one place per repetition; the
// median and the worst over the repetitions are the figures), and what a hostile file costs: entries
// of random bytes whose headers claim deflated data with a CRC-32.
//
//   build/bench/bit_restore_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "raw_deflate.h"
#include "salvage/restore/flipped_bit_search.h"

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
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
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

}  // namespace

BENCHMARK_MAIN();
