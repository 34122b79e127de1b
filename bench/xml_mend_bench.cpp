// Peak memory of the XML rescue on a malformed content.xml of 1 MiB, 64 MiB and 1 GiB: the maximum
// resident set size of a child process that mends it (one streaming pass to find the damage, one
// bounded copy of the part before it). Target: flat, the same few MiB whatever the size. The parts are
// made under /tmp at run time, a piece at a time. Run: build/bench/xml_mend_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archive/wide_text.h"
#include "package/xml_rescue.h"

namespace {

const std::string kFolder = "/tmp/odrevo-bench-xml-mend";

// A drawing's content.xml of about `size` bytes, pages of shapes with text, cut inside a start tag and
// followed by bytes that are no XML: what a deflate stream gives after a flipped bit.
void WriteMalformedContent(const std::string& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:drawing>";
  std::string page;
  std::uint64_t written = 0;
  for (int i = 0; written < size; ++i) {
    page = "<draw:page draw:name=\"page" + std::to_string(i) + "\">";
    for (int shape = 0; shape < 20; ++shape)
      page += "<draw:rect draw:layer=\"layout\"><text:p>Shape " + std::to_string(shape) + " of page " +
              std::to_string(i) + " &amp; its text</text:p></draw:rect>";
    page += "</draw:page>";
    out << page;
    written += page.size();
  }
  out << "<draw:page draw:na\x01\x02\xFF garbage after the damage";
}

void PeakRssOfMend(benchmark::State& state) {
  const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) << 20;
  const std::string folder = kFolder + "/drawing.odg0";
  long peakKiB = 0;
  std::uint64_t mended = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(kFolder);
    std::filesystem::create_directories(folder);
    WriteMalformedContent(folder + "/content.xml", size);
    state.ResumeTiming();
    const pid_t child = ::fork();
    if (child == 0) {
      const std::vector<RescuedPart> rescued = RescueXmlParts(FromUtf8(folder));
      ::_exit(rescued.size() == 1 && rescued[0].outcome == RescuedPart::Outcome::Mended ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the part was not mended");
    peakKiB = usage.ru_maxrss;
    mended = std::filesystem::file_size(folder + "/content.xml");
  }
  std::filesystem::remove_all(kFolder);
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["part_MiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["mended_MiB"] = static_cast<double>(mended) / (1 << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}

BENCHMARK(PeakRssOfMend)->Arg(1)->Arg(64)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
