// Archives from the writer, on a file and on a pipe, checked by the general ZIP tools where installed.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/writer_test_zip.h"

using namespace writer_test;

namespace {

// Packs one fixed set of samples, to a file or through a pipe, and lets outside programs judge the
// archive. PackSamples writes the sources from Samples into a scratch folder and leaves the result
// there as out.zip on both routes, so the tests pass the tools a path either way. The
// parameterized test goes by the exit status, while the other two hold unpacked content and
// reported header fields against Samples. A test whose program is absent is skipped.
enum class Output { kFile, kPipe };

// The name inside the archive may carry folders, split by backslashes, while the source lies flat
// in the scratch folder under its own plain name.
struct Sample {
  std::wstring name;
  std::string file;  // empty: a folder entry
  Bytes content;
  mode_t mode = 0644;
};

// A drawing-like folder: text that deflates well, noise that does not, an empty file, a stored archive,
// a read-only file, a Latin-1 name and folder entries.
std::vector<Sample> Samples() {
  // The tests call this again instead of keeping the packed list, so the content must come out the
  // same on each call. The Python test relies on the order, and the zipinfo test on the mix: six
  // files of mode 0644, one of 0444 and one folder. A new sample changes those counts.
  return {{L"mimetype", "mimetype", BytesOf("application/vnd.oasis.opendocument.graphics")},
          {L"content.xml", "content.xml", XmlLikeBytes(300000)},
          {L"Pictures", "", {}},
          {L"Pictures\\noise.png", "noise.png", NoiseBytes(200000)},
          {L"Pictures\\caf\u00E9.png", "cafe.png", NoiseBytes(5000, 7)},
          {L"empty.xml", "empty.xml", {}},
          {L"Embedded\\old.gz", "old.gz", NoiseBytes(40000, 3)},
          {L"settings.xml", "settings.xml", XmlLikeBytes(1000), 0444}};
}

Bytes PackSamples(const ScratchDir& dir, Output output) {
  const std::vector<Sample> samples = Samples();
  for (const Sample& s : samples)
    if (!s.file.empty()) MakeFile(dir / s.file, s.content, s.mode);
  // Made for file output too, where it stays empty and its destructor ends the thread. For the
  // pipe it must be reading before the first entry is added, since the samples hold far more than
  // a pipe usually buffers.
  PipeCollector pipe;
  ArchiveWriter writer = output == Output::kFile
                             ? ArchiveWriterCreate(FromUtf8(dir / "out.zip").c_str(), 0, AW_TO_FILE)
                             : ArchiveWriterCreate(ArchiveFdArg(pipe.writeEnd()), 0, AW_TO_HANDLE);
  // Not an ASSERT, which gtest allows only in functions returning void.
  EXPECT_NE(writer, nullptr);
  for (const Sample& s : samples) {
    const std::wstring path = FromUtf8(dir / s.file);
    EXPECT_EQ(ArchiveWriterAdd(writer, s.name.c_str(), s.file.empty() ? nullptr : path.c_str(), 0,
                               s.file.empty() ? AW_FOLDER : AW_FROM_FILE),
              AW_OK);
  }
  EXPECT_EQ(ArchiveWriterClose(writer), AW_OK);
  if (output == Output::kFile) return ReadFileBytes(dir / "out.zip");
  // Has to follow ArchiveWriterClose: the collector's thread sees the end of the data only when
  // the last write end is closed, the writer's duplicate included.
  const Bytes zip = pipe.Finish();
  WriteFileBytes(dir / "out.zip", zip);
  return zip;
}

struct Checker {
  const char* name;
  std::vector<std::string> argv;  // the archive's path is appended
};

// gtest finds these overloads through the argument's namespace, so they must stay beside their
// types; they put a short word in failure messages.
void PrintTo(const Checker& checker, std::ostream* out) { *out << checker.name; }
void PrintTo(Output output, std::ostream* out) { *out << (output == Output::kFile ? "file" : "pipe"); }

class WriterToolCheck : public ::testing::TestWithParam<std::tuple<Checker, Output>> {};

// zipinfo pads its columns with runs of spaces. Line breaks are kept, so a searched phrase must
// lie within one line of the report.
std::string CollapseSpaces(const std::string& text) { return std::regex_replace(text, std::regex(" +"), " "); }

}  // namespace

TEST_P(WriterToolCheck, ArchivePassesUnchanged) {
  const auto& [checker, output] = GetParam();
  if (!HaveProgram(checker.argv[0])) GTEST_SKIP() << checker.argv[0] << " is not installed";
  ScratchDir dir;
  PackSamples(dir, output);
  // Copied because the test parameter is const and the path differs per run.
  std::vector<std::string> argv = checker.argv;
  argv.push_back(dir / "out.zip");
  std::string report;
  EXPECT_EQ(RunProgram(argv, &report), 0) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, WriterToolCheck,
    ::testing::Combine(::testing::Values(Checker{"unzip", {"unzip", "-t", "-q"}},
                                         Checker{"python", {"python3", "-m", "zipfile", "-t"}},
                                         Checker{"bsdtar", {"bsdtar", "-tf"}}),
                       ::testing::Values(Output::kFile, Output::kPipe)),
    [](const auto& info) {
      // Gives six distinct names, such as unzip_File and python_Pipe.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Output::kFile ? "_File" : "_Pipe");
    });

// Every entry read back by Python's zipfile equals its source, on both outputs.
TEST(WriterTools, PythonReadsBackEveryEntry) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  for (const Output output : {Output::kFile, Output::kPipe}) {
    ScratchDir dir;
    PackSamples(dir, output);
    // Writes the content of entry i to <folder>/i, in the order of the central directory.
    ASSERT_EQ(RunProgram({"python3", "-c",
                          "import sys, zipfile\n"
                          "for i, info in enumerate(zipfile.ZipFile(sys.argv[1]).infolist()):\n"
                          "    open(f'{sys.argv[2]}/{i}', 'wb').write(zipfile.ZipFile(sys.argv[1]).read(info))\n",
                          dir / "out.zip", dir.path()}),
              0);
    const std::vector<Sample> samples = Samples();
    // The folder entry counts as well: Pictures is entry 2, and its file must be empty like its
    // sample content.
    for (std::size_t i = 0; i < samples.size(); ++i)
      EXPECT_EQ(ReadFileBytes(dir / std::to_string(i)), samples[i].content) << ToUtf8(samples[i].name);
  }
}

// zipinfo shows the fields the writer sets: host and version, extra fields, attributes, descriptors.
TEST(WriterTools, ZipinfoShowsTheWrittenFields) {
  if (!HaveProgram("zipinfo")) GTEST_SKIP() << "zipinfo is not installed";
  for (const Output output : {Output::kFile, Output::kPipe}) {
    ScratchDir dir;
    PackSamples(dir, output);
    std::string report;
    ASSERT_EQ(RunProgram({"zipinfo", "-v", dir / "out.zip"}, &report), 0);
    report = CollapseSpaces(report);
    const auto count = [&](const std::string& text) {
      std::size_t n = 0;
      for (auto at = report.find(text); at != std::string::npos; at = report.find(text, at + 1)) ++n;
      return n;
    };
    const std::size_t entries = Samples().size();
    EXPECT_EQ(count("file system or operating system of origin: NTFS"), entries);
    EXPECT_EQ(count("version of encoding software: 2.3"), entries);
    // The central field holds one flags byte and the four-byte last-write time, 1 + 4 = 5; the
    // other two times are in the local field alone.
    EXPECT_EQ(count("A subfield with ID 0x5455 (universal time) and 5 data bytes."), entries);
    EXPECT_EQ(count("The local extra field has UTC/GMT modification/access/creation times."), entries);
    // A pipe cannot be rewound to fill in a header, so there sizes and CRC-32 follow the data of
    // the entry.
    EXPECT_EQ(count(output == Output::kFile ? "extended local header: no" : "extended local header: yes"), entries);
    EXPECT_EQ(count("compression sub-type (deflation): maximum"), output == Output::kFile ? 6u : 0u);
    // The attribute counts below split the eight entries as 6 + 1 + 1: ordinary files,
    // settings.xml and the Pictures folder.
    EXPECT_EQ(count("non-MSDOS external file attributes: 818000 hex"), 6u);
    EXPECT_EQ(count("MS-DOS file attributes (20 hex): arc"), 6u);
    EXPECT_EQ(count("non-MSDOS external file attributes: 810000 hex"), 1u);  // read-only settings.xml
    EXPECT_EQ(count("MS-DOS file attributes (21 hex): rdo arc"), 1u);
    EXPECT_EQ(count("non-MSDOS external file attributes: 41C000 hex"), 1u);
    EXPECT_EQ(count("MS-DOS file attributes (10 hex): dir"), 1u);
  }
}
