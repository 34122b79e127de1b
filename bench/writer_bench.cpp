// Packing speed of the archive writer next to `zip -8 -r -q` on the same folder in the same run.
//
// The folder (about 60 MiB) is built once per run under $TMPDIR: XML-like text that deflates well,
// incompressible noise under picture names, and many small files. Both sides read it from the page
// cache. Run: build/bench/writer_bench (the two run interleaved; medians of five repetitions are
// reported, with wall time and the CPU time of the packing process, `cpu_ms`).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/wide_text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class Random {
 public:
  explicit Random(std::uint32_t seed) : x_(seed) {}
  std::uint32_t Next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return x_;
  }

 private:
  std::uint32_t x_;
};

// Drawing-like XML: a vocabulary of element and attribute names with varying numbers and words.
std::string XmlText(std::size_t size, std::uint32_t seed) {
  static const char* const kElements[] = {"draw:frame", "draw:custom-shape", "text:p", "text:span",
                                          "draw:enhanced-geometry", "style:style", "draw:g", "svg:desc"};
  static const char* const kWords[] = {"Rechteck", "shape", "Verbinder", "line", "Ellipse", "text",
                                       "gr1", "P1", "standard", "Arial", "solid", "none", "Titel"};
  Random random(seed);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content>\n";
  while (text.size() < size) {
    const char* element = kElements[random.Next() % std::size(kElements)];
    text += "<";
    text += element;
    text += " draw:style-name=\"gr" + std::to_string(random.Next() % 40) + "\" svg:x=\"" +
            std::to_string(random.Next() % 28000 / 100.0) + "cm\" svg:y=\"" + std::to_string(random.Next() % 19000) +
            "cm\">";
    for (int w = static_cast<int>(random.Next() % 6); w > 0; --w) {
      text += kWords[random.Next() % std::size(kWords)];
      text += ' ';
    }
    text += "</";
    text += element;
    text += ">\n";
  }
  text.resize(size);
  return text;
}

std::string Noise(std::size_t size, std::uint32_t seed) {
  Random random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random.Next() >> 7);
  return bytes;
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Corpus {
  fs::path root;       // scratch folder of the run
  fs::path folder;     // the folder that is packed
  std::vector<std::pair<std::wstring, std::string>> files;  // entry name (backslashes), full path
  std::uint64_t bytes = 0;

  Corpus() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/odrevo-writer-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    folder = root / "drawing";
    std::uint32_t seed = 1;
    for (int i = 0; i < 20; ++i) Write(folder / ("content" + std::to_string(i) + ".xml"), XmlText(1600 * 1024, seed++));
    for (int i = 0; i < 12; ++i) Write(folder / "Pictures" / ("image" + std::to_string(i) + ".png"), Noise(2 << 20, seed++));
    for (int i = 0; i < 400; ++i)
      Write(folder / ("Objects" + std::to_string(i % 20)) / ("part" + std::to_string(i) + ".xml"),
            i % 4 ? XmlText(1024 + i * 37 % 12000, seed++) : Noise(512 + i * 53 % 4000, seed++));
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
      if (!item.is_regular_file()) continue;
      std::string relative = fs::relative(item.path(), folder).string();
      for (char& c : relative) c = c == '/' ? '\\' : c;
      files.emplace_back(FromUtf8(relative), item.path().string());
      bytes += item.file_size();
    }
  }
  ~Corpus() { fs::remove_all(root); }
};

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double CpuMs(const rusage& usage) {
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

void BM_WriterPack(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const std::wstring archive = FromUtf8((corpus.root / "writer.zip").string());
  const double cpuBefore = ProcessCpuMs();
  for (auto _ : state) {
    ArchiveWriter writer = ArchiveWriterCreate(archive.c_str(), 0, AW_TO_FILE);
    for (const auto& [name, path] : corpus.files) {
      const std::wstring source = FromUtf8(path);
      if (ArchiveWriterAdd(writer, name.c_str(), source.c_str(), 0, AW_FROM_FILE) != AW_OK)
        state.SkipWithError("an addition failed");
    }
    if (ArchiveWriterClose(writer) != AW_OK) state.SkipWithError("close failed");
  }
  // CPU time as well as wall time: other work on the machine stretches only the latter.
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
  state.counters["archive_MiB"] = static_cast<double>(fs::file_size(corpus.root / "writer.zip")) / (1 << 20);
}

void BM_ZipCommand(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const std::string archive = (corpus.root / "zip.zip").string();
  std::vector<std::string> argv = {"zip", "-8", "-r", "-q", archive, "."};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  double childCpuMs = 0;
  for (auto _ : state) {
    fs::remove(archive);  // zip would update an existing archive
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, corpus.folder.c_str());
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    if (posix_spawnp(&pid, "zip", &actions, nullptr, args.data(), environ) != 0 || wait4(pid, &status, 0, &usage) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("zip -8 failed (is zip installed?)");
    childCpuMs += CpuMs(usage);
    posix_spawn_file_actions_destroy(&actions);
  }
  state.counters["cpu_ms"] = childCpuMs / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
  if (fs::exists(archive))
    state.counters["archive_MiB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_WriterPack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ZipCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The two sides run interleaved, so that other work on the machine falls on both alike.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
