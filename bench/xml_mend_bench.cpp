// Peak memory of the XML rescue on a malformed content.xml of 1 MiB, 64 MiB and 1 GiB: the maximum
// resident set size of a child process that mends it. PeakRssOfMend: one damaged place near the end
// (one streaming pass, one bounded copy of the part before it). PeakRssOfResync: 4,000 damaged places
// spread over the part, each skipped up to the next shape (a resync each). Target: flat, the same few
// MiB whatever the size, and about the time of one pass. PeakRssOfResyncAtEveryShape: garbage after
// every shape (a resync per 100 bytes, every shape kept); PeakRssOfDeepNesting: the part is one run of
// unclosed groups (a million per 8 MiB). Target for both: flat memory, time in proportion to the size.
// The parts are made under /tmp at run time, a piece at a time. Run: build/bench/xml_mend_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archive/wide_text.h"
#include "package/xml/xml_rescue.h"

namespace {

const std::string kFolder = "/tmp/odrevo-bench-xml-mend";

constexpr int kShapesPerPage = 20;
constexpr std::uint64_t kEveryShape = ~std::uint64_t{0};
constexpr std::uint64_t kDeepNesting = kEveryShape - 1;

std::string Shape(int shape, int page) {
  return "<draw:rect draw:layer=\"layout\"><text:p>Shape " + std::to_string(shape) + " of page " +
         std::to_string(page) + " &amp; its text</text:p></draw:rect>";
}

// A drawing's content.xml of about `size` bytes, pages of shapes with text. With `damagedPlaces` 0 it is
// cut inside a start tag and followed by bytes that are no XML: what a deflate stream gives after a
// flipped bit near its end. Otherwise that many shapes, spread evenly, have a garbled start tag and the
// part ends well.
void WriteMalformedContent(const std::string& path, std::uint64_t size, std::uint64_t damagedPlaces = 0) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:drawing>";
  if (damagedPlaces == kDeepNesting) {
    out << "<draw:page draw:name=\"page1\">";
    const std::string groups = [] {
      std::string run;
      for (int i = 0; i < 8192; ++i) run += "<draw:g>";
      return run;
    }();
    for (std::uint64_t written = 0; written < size; written += groups.size()) out << groups << Shape(0, 1);
    return;  // never closed
  }
  const std::uint64_t shapes = size / Shape(10, 1000).size();  // about: the place names grow with the page
  std::string page;
  std::uint64_t written = 0, shapeCount = 0;
  for (int i = 0; written < size; ++i) {
    page = "<draw:page draw:name=\"page" + std::to_string(i) + "\">";
    for (int shape = 0; shape < kShapesPerPage; ++shape, ++shapeCount) {
      std::string text = Shape(shape, i);
      const bool damaged = damagedPlaces && damagedPlaces != kEveryShape && shapeCount < shapes &&
                           shapeCount * damagedPlaces / shapes != (shapeCount + 1) * damagedPlaces / shapes;
      if (damaged) text.replace(1, 9, "draw:r\x01\xFF" "ct");
      if (damagedPlaces == kEveryShape) text += "\x02\x03<garbage & <<";
      page += text;
    }
    page += "</draw:page>";
    out << page;
    written += page.size();
  }
  if (damagedPlaces)
    out << "</office:drawing></office:body></office:document-content>";
  else
    out << "<draw:page draw:na\x01\x02\xFF garbage after the damage";
}

void PeakRssOfRescue(benchmark::State& state, std::uint64_t damagedPlaces) {
  const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) << 20;
  const std::string folder = kFolder + "/drawing.odg0";
  long peakKiB = 0;
  std::uint64_t resyncs = 0;
  std::uint64_t mended = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(kFolder);
    std::filesystem::create_directories(folder);
    WriteMalformedContent(folder + "/content.xml", size, damagedPlaces);
    state.ResumeTiming();
    const pid_t child = ::fork();
    if (child == 0) {
      const std::vector<RescuedPart> rescued = RescueXmlParts(FromUtf8(folder));
      const bool mended = rescued.size() == 1 && rescued[0].outcome == RescuedPart::Outcome::Mended;
      if (mended) std::ofstream(kFolder + "/resyncs") << rescued[0].resyncs;
      ::_exit(mended ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the part was not mended");
    std::ifstream(kFolder + "/resyncs") >> resyncs;
    peakKiB = usage.ru_maxrss;
    mended = std::filesystem::file_size(folder + "/content.xml");
  }
  std::filesystem::remove_all(kFolder);
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["part_MiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["mended_MiB"] = static_cast<double>(mended) / (1 << 20);
  state.counters["resyncs"] = static_cast<double>(resyncs);
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}

void PeakRssOfMend(benchmark::State& state) { PeakRssOfRescue(state, 0); }
void PeakRssOfResync(benchmark::State& state) { PeakRssOfRescue(state, 4000); }
void PeakRssOfResyncAtEveryShape(benchmark::State& state) { PeakRssOfRescue(state, kEveryShape); }
void PeakRssOfDeepNesting(benchmark::State& state) { PeakRssOfRescue(state, kDeepNesting); }

BENCHMARK(PeakRssOfMend)->Arg(1)->Arg(64)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakRssOfResync)->Arg(1)->Arg(64)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakRssOfResyncAtEveryShape)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakRssOfDeepNesting)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
