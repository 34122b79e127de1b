// odrevo-cli -r and -j over whole trees of damaged drawings: the speed-up of -j 2 over -j 1 on 300
// drawings, and the peak memory of one run over 1,000 and over 10,000 drawings (it must stay flat: the
// tree is searched as the work goes on and no file's result is kept). The drawings are the test
// drawings with their last tenth (the central directory) cut off, hard-linked into a tree of 100 files
// per folder under /tmp at run time, and saved with -d into a mirror that is emptied between runs.
// Run: build/bench/batch_bench [max-files]   (default 10000)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = "/tmp/odrevo-bench-batch";
const std::vector<std::string> kDrawings{"shapes_text.odg", "mixed_pictures.odg", "chart_streamed.odg",
                                         "emf_picture.odg"};

// The test drawings without their last tenth: no central directory, the last entries cut.
std::vector<fs::path> DamagedDrawings() {
  std::vector<fs::path> damaged;
  fs::create_directories(kRoot / "sources");
  for (const std::string& name : kDrawings) {
    std::ifstream in(std::string(ODREVO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() * 9 / 10);
    const fs::path target = kRoot / "sources" / name;
    std::ofstream(target, std::ios::binary) << bytes;
    damaged.push_back(target);
  }
  return damaged;
}

// `count` drawings in folders of 100, each a hard link to one of the damaged drawings.
fs::path Tree(std::size_t count, const std::vector<fs::path>& damaged) {
  const fs::path tree = kRoot / ("tree" + std::to_string(count));
  if (fs::exists(tree)) return tree;
  for (std::size_t i = 0; i < count; ++i) {
    const fs::path folder = tree / ("folder" + std::to_string(i / 100));
    fs::create_directories(folder);
    fs::create_hard_link(damaged[i % damaged.size()], folder / ("drawing" + std::to_string(i) + ".odg"));
  }
  return tree;
}

ProgramRun Batch(const fs::path& tree, int jobs) {
  const fs::path out = kRoot / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  return RunProgram({ODREVO_CLI_PATH, "-r", "-j", std::to_string(jobs), "-d", out.string(), tree.string()});
}

void Report(const char* what, const ProgramRun& run) {
  std::printf("%-34s %8.2f s %8.1f MiB peak\n", what, run.seconds, run.peakKiB / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t most = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const std::vector<fs::path> damaged = DamagedDrawings();
  std::printf("%ld cores online\n", sysconf(_SC_NPROCESSORS_ONLN));

  const fs::path small = Tree(300, damaged);
  const ProgramRun one = Batch(small, 1), two = Batch(small, 2);
  Report("-r -j 1 over 300 drawings", one);
  Report("-r -j 2 over 300 drawings", two);
  std::printf("speed-up of -j 2: %.2f\n", one.seconds / two.seconds);

  for (std::size_t count = 1000; count <= most; count *= 10) {
    const std::string what = "-r -j 2 over " + std::to_string(count) + " drawings";
    Report(what.c_str(), Batch(Tree(count, damaged), 2));
  }
  fs::remove_all(kRoot);
  return 0;
}
