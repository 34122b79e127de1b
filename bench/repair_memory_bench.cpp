// Peak memory of repairing damaged files whose entries claim 4 GiB, measured as the maximum resident
// set size of a child process that runs the whole repair job (scan, extraction, default content).
// Target: under 64 MiB whatever the header claims. The baseline row is a child that repairs nothing.
// The damaged files are made under /tmp at run time. Run: build/bench/repair_memory_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/support/recording_surface.h"
#include "archive/wide_text.h"
#include "salvage/repair_job.h"

namespace {

constexpr std::uint32_t kClaim = 0xFFFFFFFFu;  // 4 GiB - 1, the most a 32-bit size can say
const std::string kFolder = "/tmp/odrevo-bench-memory";

void Le(std::string& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i));
}

std::string LocalHeader(const std::string& name, std::uint16_t method, std::uint32_t compressed, std::uint32_t size) {
  std::string h = "PK\x03\x04";
  Le(h, 20, 2);
  Le(h, 0, 2);
  Le(h, method, 2);
  Le(h, 0, 4);
  Le(h, 0, 4);
  Le(h, compressed, 4);
  Le(h, size, 4);
  Le(h, static_cast<std::uint32_t>(name.size()), 2);
  Le(h, 0, 2);
  return h + name;
}

// A raw DEFLATE stream of `size` zero bytes, made a megabyte at a time.
std::string DeflatedZeros(std::uint64_t size) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 20);
  std::string stream;
  for (std::uint64_t left = size;;) {
    const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
    left -= piece;
    z.next_in = zeros.data();
    z.avail_in = piece;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      stream.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&z);
  return stream;
}

std::string MakeDamaged(const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(kFolder);
  const std::string path = kFolder + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

// The damaged file of each case: 0 baseline (no entry), 1 a stored entry claiming 4 GiB with 1 MiB
// there, 2 a deflated entry claiming 4 GiB whose stream ends after 64 MiB, 3 a deflated entry that
// really unpacks to 4 GiB - 1 bytes.
std::string DamagedFile(int which) {
  switch (which) {
    case 1:
      return MakeDamaged("stored.odg", LocalHeader("Pictures/huge.png", 0, kClaim, kClaim) + std::string(1 << 20, 'x'));
    case 2: {
      const std::string stream = DeflatedZeros(64u << 20);
      return MakeDamaged("short.odg", LocalHeader("content.xml", 8, static_cast<std::uint32_t>(stream.size()), kClaim) + stream);
    }
    case 3: {
      const std::string stream = DeflatedZeros(kClaim);
      return MakeDamaged("whole.odg", LocalHeader("content.xml", 8, static_cast<std::uint32_t>(stream.size()), kClaim) + stream);
    }
    default:
      return MakeDamaged("nothing.odg", std::string(1 << 20, 'x'));
  }
}

std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

void PeakRssOfRepair(benchmark::State& state) {
  const std::string damaged = DamagedFile(static_cast<int>(state.range(0)));
  const std::string work = kFolder + "/work";
  long peakKiB = 0;
  std::uint64_t written = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(work);
    const pid_t child = ::fork();
    if (child == 0) {
      RecordingSurface surface;
      surface.workingFolder = FromUtf8(work);
      surface.AddFiles({FromUtf8(damaged)});
      surface.frame.SetProcessing(true);
      JobParams params = surface.params();
      RunRepair(params);
      ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    peakKiB = usage.ru_maxrss;
    for (const auto& item : std::filesystem::recursive_directory_iterator(work))
      if (item.is_regular_file()) written += item.file_size();
  }
  std::filesystem::remove_all(work);
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["damaged_MiB"] = static_cast<double>(FileSize(damaged)) / (1 << 20);
  state.counters["written_MiB"] = static_cast<double>(written) / (1 << 20);
}

BENCHMARK(PeakRssOfRepair)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
