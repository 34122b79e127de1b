// How a whole repair (`odrevo-cli --extract-to`) scales with the size of the damaged file: wall time
// and peak resident memory for 64 MB, 256 MB and 1 GB files of four kinds:
//   drawing  a real drawing's parts (tests/data/mixed_pictures.odg without its directory) followed by
//            stored pictures of 1 MiB (random bytes, as pictures are), every one extracted;
//   random   random bytes without a "PK" pair, so the whole file is walked and nothing is found (a
//            false header would claim a random size and end the walk early);
//   minimal  minimal local headers packed end to end (32 bytes each), far beyond the 65535 rows kept;
//   search   one deflated header with zero sizes and no descriptor, then zeros: a search to the end.
// Time should grow linearly with the size and memory stay flat. The files are made under /tmp for the
// measurement and removed after it. Run: build/bench/scaling_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "program_run.h"


namespace {

const std::string kInput = "/tmp/odrevo-scaling.odg";
const std::string kOut = "/tmp/odrevo-scaling-out";

using Bytes = std::vector<char>;

void Le(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

Bytes LocalHeader(const std::string& name, std::uint16_t method, std::uint32_t size) {
  Bytes h{'P', 'K', 3, 4};
  Le(h, 20, 2);
  Le(h, 0, 2);
  Le(h, method, 2);
  Le(h, 0, 8);  // time, date, CRC-32
  Le(h, size, 4);
  Le(h, size, 4);
  Le(h, static_cast<std::uint32_t>(name.size()), 2);
  Le(h, 0, 2);
  h.insert(h.end(), name.begin(), name.end());
  return h;
}

// The real drawing's bytes up to its central directory: its local headers and their data.
Bytes DrawingParts() {
  std::ifstream in(std::string(ODREVO_TEST_DATA_DIR) + "/mixed_pictures.odg", std::ios::binary);
  Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char central[] = {'P', 'K', 1, 2};
  const auto at = std::search(all.begin(), all.end(), central, central + 4);
  return Bytes(all.begin(), at);
}

void MakeInput(int kind, std::uint64_t size) {
  std::ofstream out(kInput, std::ios::binary | std::ios::trunc);
  std::mt19937_64 random(7);
  Bytes block(1 << 20);
  const auto fillRandom = [&] {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(block.data() + i, &word, 8);
    }
  };
  std::uint64_t written = 0;
  const auto put = [&](const Bytes& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    written += bytes.size();
  };
  if (kind == 0) {
    put(DrawingParts());
    for (int i = 0; written + block.size() + 64 <= size; ++i) {
      fillRandom();
      put(LocalHeader("Pictures/picture" + std::to_string(i) + ".jpg", 0, static_cast<std::uint32_t>(block.size())));
      put(block);
    }
  } else if (kind == 1) {
    while (written < size) {
      fillRandom();
      for (std::size_t i = 0; i < block.size(); ++i)
        if (block[i] == 'P' && (i + 1 == block.size() || block[i + 1] == 'K')) block[i] = 'p';
      put(block);
    }
  } else if (kind == 2) {
    Bytes packed;
    for (int i = 0; packed.size() < block.size(); ++i) {
      const Bytes h = LocalHeader(std::string(1, static_cast<char>('a' + i % 26)), 0, 1);
      packed.insert(packed.end(), h.begin(), h.end());
      packed.push_back('x');
    }
    while (written < size) put(packed);
  } else {
    put(LocalHeader("content.xml", 8, 0));
    out.close();
    std::filesystem::resize_file(kInput, size);
  }
}

std::uintmax_t FilesBelow(const std::string& folder) {
  std::uintmax_t count = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) count += item.is_regular_file();
  return count;
}

// Arguments: the kind (0 drawing, 1 random, 2 minimal, 3 search) and the size in MB.
void Repair(benchmark::State& state) {
  const std::uint64_t size = static_cast<std::uint64_t>(state.range(1)) << 20;
  MakeInput(static_cast<int>(state.range(0)), size);
  long peakKiB = 0;
  std::uintmax_t files = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(kOut);
    std::filesystem::create_directories(kOut);
    const ProgramRun run = RunProgram({ODREVO_CLI_PATH, "--extract-to", kOut, kInput});
    peakKiB = run.peakKiB;
    state.SetIterationTime(run.seconds);
    files = FilesBelow(kOut);
  }
  std::filesystem::remove_all(kOut);
  std::filesystem::remove(kInput);
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
  state.counters["files"] = static_cast<double>(files);
  state.SetBytesProcessed(static_cast<std::int64_t>(size * state.iterations()));
}

BENCHMARK(Repair)
    ->ArgsProduct({{0, 1, 2, 3}, {64, 256, 1024}})
    ->ArgNames({"kind", "MB"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
