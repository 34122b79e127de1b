// Repair and save of a large drawing through odrevo-cli next to `unzip` + `zip -8 -r` of the same file
// in the same run. Both sides end with a new archive of the drawing's files; odrevo-cli also walks the
// file for local headers, writes every entry into its working folder and checks the package on the way.
//
// The drawing (about 300 MiB) is built once per run under $TMPDIR (else /tmp): 48 incompressible
// "photos" of 5 MiB stored as LibreOffice stores pictures, 16 compressible 3 MiB bitmaps, content.xml
// that uses every picture, styles, manifest and mimetype. Run:
//   build/bench/repack_bench [path/to/odrevo-cli]
// (default: the odrevo-cli of the same build). The sides run interleaved, three rounds; the medians of
// wall time and of the CPU time of the whole side (user + system of every process) are reported.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 48;
constexpr std::size_t kPhotoSize = 5 << 20;
constexpr int kBitmaps = 16;
constexpr std::size_t kBitmapSize = 3 << 20;
constexpr int kRounds = 3;

struct Cost {
  double wallSeconds = 0;
  double cpuSeconds = 0;
};

// Runs a program (no shell) in `folder`; adds its wall and CPU time to `cost`. False when it failed.
bool Run(const std::vector<std::string>& argv, const std::string& folder, Cost& cost) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cost.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string out(size, '\0');
  std::uint32_t x = seed | 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// A bitmap-like picture: long runs of a few colours with noisy edges, which deflates to about a third.
std::string Bitmap(std::size_t size, std::uint32_t seed) {
  std::string out = Noise(size, seed);
  for (std::size_t i = 0; i < size; ++i)
    if ((static_cast<unsigned char>(out[i]) & 3) != 0) out[i] = static_cast<char>(i / 4096 % 7 * 36);
  return out;
}

std::string ContentXml(const std::vector<std::string>& pictures) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"><office:body><office:drawing>"
      "<draw:page draw:name=\"page1\">";
  for (const auto& picture : pictures)
    xml += "<draw:frame><draw:image xlink:href=\"" + picture + "\" xlink:type=\"simple\"/></draw:frame>";
  return xml + "</draw:page></office:drawing></office:body></office:document-content>\n";
}

std::string Manifest(const std::vector<std::string>& parts) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">\n"
      " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.graphics\"/>\n";
  for (const auto& part : parts)
    xml += " <manifest:file-entry manifest:full-path=\"" + part + "\" manifest:media-type=\"\"/>\n";
  return xml + "</manifest:manifest>\n";
}

// The drawing as LibreOffice writes one: mimetype first and stored, pictures stored, XML deflated.
bool MakeDrawing(const fs::path& work, const fs::path& drawing) {
  const fs::path tree = work / "tree";
  std::vector<std::string> pictures;
  for (int i = 0; i < kPhotos; ++i) {
    pictures.push_back("Pictures/photo" + std::to_string(i) + ".jpg");
    WriteFile(tree / pictures.back(), Noise(kPhotoSize, static_cast<std::uint32_t>(i + 1)));
  }
  for (int i = 0; i < kBitmaps; ++i) {
    pictures.push_back("Pictures/bitmap" + std::to_string(i) + ".bmp");
    WriteFile(tree / pictures.back(), Bitmap(kBitmapSize, static_cast<std::uint32_t>(i + 100)));
  }
  WriteFile(tree / "mimetype", "application/vnd.oasis.opendocument.graphics");
  WriteFile(tree / "content.xml", ContentXml(pictures));
  WriteFile(tree / "styles.xml", "<office:document-styles/>");
  std::vector<std::string> parts = pictures;
  parts.insert(parts.end(), {"content.xml", "styles.xml"});
  WriteFile(tree / "META-INF/manifest.xml", Manifest(parts));
  Cost ignored;
  return Run({"zip", "-q", "-X", "-0", drawing.string(), "mimetype"}, tree.string(), ignored) &&
         Run({"zip", "-q", "-X", "-r", "-n", ".jpg:.bmp", drawing.string(), ".", "-x", "mimetype"}, tree.string(),
             ignored);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string DefaultCli(const char* self) {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return ((error ? fs::path(self).parent_path() : exe.parent_path()) / "../src/cli/odrevo-cli").lexically_normal();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : DefaultCli(argv[0]);
  if (!fs::exists(cli)) {
    std::fprintf(stderr, "odrevo-cli not found at %s; pass its path\n", cli.c_str());
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/odrevo-repack-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 2;
  const fs::path work = pattern;
  const fs::path drawing = work / "large.odg";
  if (!MakeDrawing(work, drawing)) {
    std::fprintf(stderr, "could not build the drawing (is zip installed?)\n");
    return 2;
  }
  fs::remove_all(work / "tree");
  std::printf("drawing: %s, %.1f MiB\n", drawing.c_str(), static_cast<double>(fs::file_size(drawing)) / (1 << 20));

  std::vector<double> cliWall, cliCpu, pairWall, pairCpu;
  bool ok = true;
  for (int round = 0; round < kRounds && ok; ++round) {
    const fs::path out = work / "out", unpacked = work / "unpacked";
    fs::create_directories(out);
    Cost odrevo;
    ok = Run({cli, "-d", out.string(), drawing.string()}, work.string(), odrevo);
    fs::remove_all(out);

    Cost pair;
    fs::create_directories(unpacked);
    ok = ok && Run({"unzip", "-q", drawing.string(), "-d", unpacked.string()}, work.string(), pair) &&
         Run({"zip", "-8", "-r", "-q", (work / "pair.odg").string(), "."}, unpacked.string(), pair);
    fs::remove_all(unpacked);
    fs::remove(work / "pair.odg");

    cliWall.push_back(odrevo.wallSeconds);
    cliCpu.push_back(odrevo.cpuSeconds);
    pairWall.push_back(pair.wallSeconds);
    pairCpu.push_back(pair.cpuSeconds);
    std::printf("round %d: odrevo-cli -d %.2f s (cpu %.2f s) | unzip + zip -8 -r %.2f s (cpu %.2f s)\n", round + 1,
                odrevo.wallSeconds, odrevo.cpuSeconds, pair.wallSeconds, pair.cpuSeconds);
  }
  fs::remove_all(work);
  if (!ok) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("median of %d: odrevo-cli -d %.2f s (cpu %.2f s) | unzip + zip -8 -r %.2f s (cpu %.2f s) | ratio %.2f\n",
              kRounds, Median(cliWall), Median(cliCpu), Median(pairWall), Median(pairCpu),
              Median(cliWall) / Median(pairWall));
  return 0;
}
