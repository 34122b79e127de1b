// Carving throughput over a 1 GiB image: random fillers (as pictures and archives are, so false 'P's
// are frequent) with 100 OpenDocument files laid in, one every ~10 MiB. Measured:
//   - the document search alone (DocumentFinder) next to a plain read of the image, and
//   - the whole `odrevo-cli --carve -d DIR` (search, copy, repair and save of the 100 documents) with
//     one worker and with two, against `dd bs=1M` over the same cached image, alternating, with the
//     median of their ratio.
// The image is made under /tmp at the first run and kept for later runs; it is never part of the source
// tree. Run: build/bench/carve_bench [--benchmark_filter=WholeCarve]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "carve/document_finder.h"
#include "package/file_io.h"
#include "program_run.h"

namespace {

constexpr std::uint64_t kImageSize = 1ull << 30;
constexpr int kDocuments = 100;
const std::string kImage = "/tmp/odrevo-bench-carve.img";

std::uint64_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void MakeImage() {
  if (SizeOf(kImage) == kImageSize) return;
  const std::string data = ODREVO_TEST_DATA_DIR;
  std::vector<std::vector<char>> documents;
  for (const char* name : {"text_letter.odt", "shapes_text.odg", "sheet_budget.ods", "slides_talk.odp",
                           "mixed_pictures.odg", "chart_memo.odt"})
    documents.push_back(FileBytes(data + "/" + name));
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  std::ofstream out(kImage, std::ios::binary | std::ios::trunc);
  const std::uint64_t spacing = kImageSize / kDocuments;
  std::uint64_t written = 0;
  for (int i = 0; i < kDocuments; ++i) {
    const std::vector<char>& document = documents[static_cast<std::size_t>(i) % documents.size()];
    for (const std::uint64_t filler = spacing - document.size(); written % spacing < filler;) {
      for (auto& word : block) word = random();
      const std::uint64_t count = std::min<std::uint64_t>(block.size() * 8, filler - written % spacing);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count));
      written += count;
    }
    out.write(document.data(), static_cast<std::streamsize>(document.size()));
    written += document.size();
  }
  for (auto& word : block) word = random();
  while (written < kImageSize) {
    const std::uint64_t count = std::min<std::uint64_t>(block.size() * 8, kImageSize - written);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count));
    written += count;
  }
}

void PlainRead(benchmark::State& state) {
  MakeImage();
  std::vector<char> buffer(1 << 20);
  std::uint64_t total = 0;
  for (auto _ : state) {
    const int fd = ::open(kImage.c_str(), O_RDONLY);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// Argument: the piece size in KiB.
void Search(benchmark::State& state) {
  MakeImage();
  std::uint64_t total = 0;
  int found = 0;
  for (auto _ : state) {
    const UniqueFd fd(::open(kImage.c_str(), O_RDONLY | O_CLOEXEC));
    DocumentFinder finder(fd.get(), kImageSize, static_cast<std::size_t>(state.range(0)) << 10);
    found = 0;
    finder.Run([&](const FoundDocument&) { ++found; }, {});
    total += kImageSize;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  state.counters["documents"] = found;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Argument: the workers (-j).
void WholeCarveVsDd(benchmark::State& state) {
  MakeImage();
  const std::string out = "/tmp/odrevo-bench-carved";
  RunProgram({"dd", "if=" + kImage, "of=/dev/null", "bs=1M"});  // into the page cache
  std::vector<double> cliSeconds, ddSeconds, ratios;
  for (auto _ : state) {
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const double dd = RunProgram({"dd", "if=" + kImage, "of=/dev/null", "bs=1M"}).seconds;
    const double whole =
        RunProgram({ODREVO_CLI_PATH, "--carve", "-j", std::to_string(state.range(0)), "-d", out, kImage}).seconds;
    ddSeconds.push_back(dd);
    cliSeconds.push_back(whole);
    ratios.push_back(whole / dd);
    state.SetIterationTime(whole);
  }
  state.counters["saved"] = static_cast<double>(
      std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()));
  std::filesystem::remove_all(out);
  state.counters["cli_MBps"] = static_cast<double>(kImageSize) / 1e6 / Median(cliSeconds);
  state.counters["dd_MBps"] = static_cast<double>(kImageSize) / 1e6 / Median(ddSeconds);
  state.counters["ratio_median"] = Median(ratios);
}

}  // namespace

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Search)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WholeCarveVsDd)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
