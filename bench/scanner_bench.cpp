// Scanner throughput next to a plain buffered read of the same file, in the same run, on
//   - 512 MiB of random bytes (the walk tests every window; false 'P's are frequent), and
//   - a large drawing with a few hundred MB of stored pictures (made with zip -0 when it is there);
// the scan at read sizes from 128 KiB to 4 MiB, to show where the pieces stop fitting in the cache;
// and the whole program: `odrevo-cli --extract-to` against `dd bs=1M` over the random file (both in
// the page cache), alternating, with the median of their ratio over the runs.
// The files are made under /tmp at the first run and kept there for later runs; they are never part of
// the source tree. Run: build/bench/scanner_bench [--benchmark_filter=WholeProcess]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/recording_surface.h"
#include "program_run.h"
#include "archive/wide_text.h"
#include "salvage/local_header_scanner.h"

extern char** environ;

namespace {

constexpr std::uint64_t kRandomSize = 512ull << 20;
const std::string kRandomFile = "/tmp/odrevo-bench-random.bin";
const std::string kDrawingFile = "/tmp/odrevo-bench-large.odg";

std::uint64_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

void WriteRandom(const std::string& path, std::uint64_t size, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::uint64_t written = 0; written < size; written += block.size() * 8) {
    for (auto& word : block) word = random();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
}

bool Run(std::vector<std::string> argv, const std::string& folder) {
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  pid_t pid;
  const int rc = posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ);
  std::filesystem::current_path(previous);
  int status = 0;
  return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A drawing of 300 pictures of 1 MiB (random, as pictures are), stored, plus the usual small parts.
void MakeLargeDrawing() {
  if (SizeOf(kDrawingFile) > (200ull << 20)) return;
  const std::string folder = "/tmp/odrevo-bench-drawing";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/Pictures");
  std::ofstream(folder + "/mimetype") << "application/vnd.oasis.opendocument.graphics";
  std::ofstream(folder + "/content.xml") << std::string(20000, ' ');
  for (int i = 0; i < 300; ++i)
    WriteRandom(folder + "/Pictures/picture" + std::to_string(i) + ".jpg", 1 << 20, static_cast<std::uint64_t>(i));
  std::filesystem::remove(kDrawingFile);
  if (!Run({"zip", "-q", "-0", "-X", "-r", kDrawingFile, "mimetype", "content.xml", "Pictures"}, folder))
    std::fprintf(stderr, "zip failed; the large drawing benchmark has no file\n");
  std::filesystem::remove_all(folder);
}

const std::string& FileFor(int which) {
  if (which == 0) {
    if (SizeOf(kRandomFile) != kRandomSize) WriteRandom(kRandomFile, kRandomSize, 42);
    return kRandomFile;
  }
  MakeLargeDrawing();
  return kDrawingFile;
}

void PlainRead(benchmark::State& state) {
  const std::string& path = FileFor(static_cast<int>(state.range(0)));
  std::vector<char> buffer(4 << 20);
  std::uint64_t total = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// Arguments: the file (0 = random bytes, 1 = large drawing) and the read size in KiB.
void Scan(benchmark::State& state) {
  const std::string& path = FileFor(static_cast<int>(state.range(0)));
  const std::wstring widePath = FromUtf8(path);
  const auto readSize = static_cast<std::size_t>(state.range(1)) << 10;
  std::uint64_t total = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    RecordingSurface surface;
    surface.frame.SetProcessing(true);
    JobParams params = surface.params();
    ScanLocalHeaders(widePath, params, readSize);
    rows = surface.scanRows.size();
    total += SizeOf(path);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  state.counters["rows"] = static_cast<double>(rows);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The whole odrevo-cli next to dd: each iteration runs both over the same cached file, so they share
// whatever the machine is doing. The ratio's median over the iterations is the figure to watch.
void WholeProcessVsDd(benchmark::State& state) {
  const std::string& path = FileFor(0);
  const std::string cli = std::string(ODREVO_CLI_PATH);
  const std::string out = "/tmp/odrevo-bench-extract";
  RunProgram({"dd", "if=" + path, "of=/dev/null", "bs=1M"});  // into the page cache
  std::vector<double> cliSeconds, ddSeconds, ratios;
  for (auto _ : state) {
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const double dd = RunProgram({"dd", "if=" + path, "of=/dev/null", "bs=1M"}).seconds;
    const double whole = RunProgram({cli, "--extract-to", out, path}).seconds;
    ddSeconds.push_back(dd);
    cliSeconds.push_back(whole);
    ratios.push_back(whole / dd);
    state.SetIterationTime(whole);
  }
  std::filesystem::remove_all(out);
  state.counters["cli_ms"] = Median(cliSeconds) * 1000;
  state.counters["dd_ms"] = Median(ddSeconds) * 1000;
  state.counters["ratio_median"] = Median(ratios);
  state.SetBytesProcessed(static_cast<std::int64_t>(SizeOf(path) * state.iterations()));
}

// Read and scan alternate so each pair shares the cache.
BENCHMARK(PlainRead)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(Scan)->Args({0, 256})->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(PlainRead)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(Scan)->Args({1, 256})->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(Scan)
    ->ArgsProduct({{0}, {128, 256, 512, 1024, 4096}})
    ->ArgNames({"file", "readKiB"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->UseRealTime();
BENCHMARK(WholeProcessVsDd)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
