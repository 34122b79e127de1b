// Damaged files made to hurt: for each, odrevo-cli must end by itself (no crash, no hang), write
// nothing outside the file's own per-file folder, follow no link, and stay within a memory bound that
// nothing in the file can raise.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "cli/cli_child.h"
#include "salvage/zip_builder.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Well above what the program needs (a few MiB of buffers and at most 65535 rows) and far below what
// any claimed size would cost if it were believed. Under AddressSanitizer its quarantine and shadow
// memory come on top.
// GCC says so with __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ODREVO_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ODREVO_UNDER_ADDRESS_SANITIZER)
constexpr long kPeakLimitKiB = 400 << 10;
#else
constexpr long kPeakLimitKiB = 48 << 10;
#endif

Bytes Packed(const std::function<void(ZipBuilder&)>& build) {
  ZipBuilder zip;
  build(zip);
  return zip.bytes();
}

// Every path below `root` with its kind and size, so a test can see whether anything outside a given
// folder appeared, changed or was replaced by a link.
std::map<std::string, std::string> Listing(const std::string& root, const std::string& skip) {
  std::map<std::string, std::string> listing;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    const auto status = it->symlink_status();
    listing[it->path()] = fs::is_symlink(status)        ? "link"
                          : fs::is_directory(status)    ? "folder"
                          : fs::is_regular_file(status) ? std::to_string(it->file_size())
                                                        : "other";
  }
  return listing;
}

struct HostileCase {
  const char* title;
  // Makes the input at `path` (a file, a link, a FIFO...) given the scratch folder's victim folder.
  std::function<void(const std::string& path, const std::string& victim)> make;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.title; }

void Write(const std::string& path, const Bytes& bytes) { WriteFileBytes(path, bytes); }

void Sparse(const std::string& path, const Bytes& head, off_t size) {
  Write(path, head);
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

const Bytes kData = BytesOf("hostile but harmless data");

const HostileCase kCases[] = {
    {"DotDotNames",
     [](const std::string& p, const std::string& victim) {
       Write(p, Packed([&](ZipBuilder& z) {
               z.Stored("../../victim/evil.txt", kData);
               z.Stored("a/../../evil.txt", kData);
               z.Stored("..\\..\\evil.txt", kData);
               z.Stored("../" + fs::path(p).filename().string() + "1/sibling.txt", kData);
               z.Stored(".." + victim + "/evil.txt", kData);
             }));
     }},
    {"AbsoluteNames",
     [](const std::string& p, const std::string& victim) {
       Write(p, Packed([&](ZipBuilder& z) {
               z.Stored(victim + "/evil.txt", kData);
               z.Stored("\\\\server\\share\\evil.txt", kData);
               z.Stored("//" + victim + "/evil.txt", kData);
             }));
     }},
    {"Colons", [](const std::string& p, const std::string&) {
       Write(p, Packed([](ZipBuilder& z) {
               z.Stored("C:\\evil.txt", kData);
               z.Stored("C:..\\..\\evil.txt", kData);
               z.Stored(":::", kData);
               z.Stored("a:b/c:d.txt", kData);
             }));
     }},
    {"ZeroBytesInNames", [](const std::string& p, const std::string&) {
       Write(p, Packed([](ZipBuilder& z) {
               z.Stored(std::string_view("ok.txt\0/../../evil.txt", 23), kData);
               z.Stored(std::string_view("\0\0\0", 3), kData);
             }));
     }},
    {"LongNames", [](const std::string& p, const std::string&) {
       Write(p, Packed([](ZipBuilder& z) {
               z.Stored(std::string(2000, 'n'), kData);             // longer than a row can hold
               z.Stored(std::string(1000, 'c'), kData);             // a component the system refuses
               std::string deep;
               while (deep.size() < 1000) deep += "d/";             // 500 folders deep
               z.Stored(deep + "x", kData);
             }));
     }},
    {"NamesDifferingInCase", [](const std::string& p, const std::string&) {
       Write(p, Packed([](ZipBuilder& z) {
               for (const char* name : {"content.xml", "Content.xml", "CONTENT.XML", "Pictures/A.png", "pictures/a.png"})
                 z.Stored(name, kData);
             }));
     }},
    {"ThousandEntriesOfOneName", [](const std::string& p, const std::string&) {
       Write(p, Packed([](ZipBuilder& z) {
               for (int i = 0; i < 1000; ++i) (i % 2 ? z.Deflated("same.xml", kData) : z.Stored("same.xml", kData));
             }));
     }},
    {"FourGiBClaimedOverTenBytes", [](const std::string& p, const std::string&) {
       Write(p, Packed([](ZipBuilder& z) {
               z.Header("stored.bin", {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, {}}, Bytes(10, 0x41));
               z.Header("deflated.bin", {8, 0, 10, 0xFFFFFFFFu, {}}, Bytes(10, 0x41));
             }));
       Write(p + ".2", Packed([](ZipBuilder& z) {
               z.Header("inflates-forever.bin", {8, 0, 10, 0xFFFFFFFFu, {}}, RawDeflate(Bytes(1 << 20, 0)));
             }));
       const Bytes second = ReadFileBytes(p + ".2");
       Bytes all = ReadFileBytes(p);
       all.insert(all.end(), second.begin(), second.end());
       Write(p, all);
       fs::remove(p + ".2");
     }},
    {"SizesPastTheEnd", [](const std::string& p, const std::string&) {
       Write(p, Packed([](ZipBuilder& z) {
               z.Header("cut.png", {0, 0, 5000, 5000, {}}, kData);
               z.Header("cut.xml", {8, 0, 5000, 9000, {}}, RawDeflate(kData));
             }));
     }},
    {"HundredMegabyteDescriptorSearchFindingNone", [](const std::string& p, const std::string&) {
       Sparse(p, Packed([](ZipBuilder& z) { z.Header("streamed.xml", {8, 8, 0, 0, {}}); }), off_t{100} << 20);
     }},
    {"LocalHeaderSignatureRepeated", [](const std::string& p, const std::string&) {
       Bytes bytes;
       for (int i = 0; i < (1 << 18); ++i) bytes.insert(bytes.end(), {'P', 'K', 3, 4});
       Write(p, bytes);
     }},
    {"MinimalEntriesBeyondTheRowLimit", [](const std::string& p, const std::string&) {
       Write(p, Packed([](ZipBuilder& z) {
               for (int i = 0; i < 70000; ++i) z.Stored(std::string(1, static_cast<char>('a' + i % 26)), Bytes{1});
             }));
     }},
    {"SourceIsALinkToAFolder", [](const std::string& p, const std::string& victim) { fs::create_directory_symlink(victim, p); }},
    {"SourceIsAFifo", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
};

class HostileFileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, EndsWritesOnlyInItsFolderAndStaysSmall) {
  ScratchDir scratch;
  const std::string victim = scratch / "victim", out = scratch / "out", input = scratch / "hostile.odg";
  fs::create_directories(victim);
  fs::create_directories(out);
  WriteFileText(victim + "/keep.txt", "precious");
  fs::create_directory(scratch / ("odrevo-" + std::to_string(::getuid())));  // the private folder stays
  GetParam().make(input, victim);
  const auto before = Listing(scratch.path(), out);

  const CliChild run = RunCliChild(scratch.path(), {"--extract-to", out, input});
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.err;
  EXPECT_LE(run.status, 1) << run.err;
  EXPECT_LT(run.peakKiB, kPeakLimitKiB);

  EXPECT_EQ(Listing(scratch.path(), out), before);
  for (const auto& item : fs::directory_iterator(out)) EXPECT_EQ(item.path().filename(), "hostile.odg0");
  for (const auto& item : fs::recursive_directory_iterator(out))
    EXPECT_FALSE(fs::is_symlink(item.symlink_status())) << item.path();
  EXPECT_EQ(ReadFileBytes(victim + "/keep.txt"), BytesOf("precious"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFileTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
