// odrevo-cli -r and -j: folders searched for drawings and mirrored under -d's folder, files repaired
// side by side with the log and reports kept in the order of the files, and the closing summary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "cli/cli_child.h"
#include "salvage/zip_builder.h"

namespace {

// A small drawing without a central directory whose content.xml carries `mark`; `padding` bytes of
// noise in a picture make it slower to repair than its neighbours.
Bytes Drawing(const std::string& mark, std::size_t padding = 0) {
  ZipBuilder zip;
  zip.Stored("mimetype", BytesOf("application/vnd.oasis.opendocument.graphics"));
  zip.Deflated("content.xml",
               BytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.2\">"
                       "<!--" + mark + "--><office:body><office:drawing/></office:body></office:document-content>"));
  if (padding > 0) zip.Deflated("Pictures/noise.png", NoiseBytes(padding, static_cast<std::uint32_t>(padding)));
  return zip.bytes();
}

class CliBatchTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(scratch / "out"); }
  void Put(const std::string& relative, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(scratch / relative).parent_path());
    WriteFileBytes(scratch / relative, bytes);
  }
  std::string Out(const std::string& name) const { return scratch / ("out/" + name); }
  ScratchDir scratch;
};

// Every .odg below the folder in any letter case, links passed over, each saved into the mirror of
// its own folder so the two draw.odg never meet; the reports come in the walk's order (names sorted)
// and the summary counts them.
TEST_F(CliBatchTest, RecursiveRunMirrorsTheTreeAndCountsTheFiles) {
  Put("in/a/draw.odg", Drawing("a"));
  Put("in/b/draw.ODG", Drawing("b"));
  Put("in/b/deep/x.odg", Drawing("x"));
  Put("in/b/noise.odg", NoiseBytes(3000));
  Put("in/b/notes.txt", BytesOf("not a drawing"));
  ASSERT_EQ(symlink("../a", (scratch / "in/b/link").c_str()), 0);
  ASSERT_EQ(symlink("../a/draw.odg", (scratch / "in/b/linked.odg").c_str()), 0);

  const std::string in = scratch / "in";
  const CliChild json = RunCliChild(scratch.path(), {"-r", "--json", "-d", scratch / "out", in});
  EXPECT_EQ(json.status, 1) << "one file yielded nothing\n" << json.out << json.err;
  const std::vector<std::string> lines = Lines(json.out);
  ASSERT_EQ(lines.size(), 5u) << json.out;
  const std::vector<std::pair<std::string, std::string>> expected{
      {"in/a/draw.odg", "in/a/ODREP_draw.odg"},
      {"in/b/deep/x.odg", "in/b/deep/ODREP_x.odg"},
      {"in/b/draw.ODG", "in/b/ODREP_draw.ODG"},
      {"in/b/noise.odg", ""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_TRUE(Has(lines[i], "{\"file\":\"" + (scratch / expected[i].first) + "\",")) << lines[i];
    if (expected[i].second.empty()) {
      EXPECT_TRUE(Has(lines[i], "\"outcome\":\"nothing-found\"")) << lines[i];
    } else {
      EXPECT_TRUE(Has(lines[i], "\"outcome\":\"saved\"")) << lines[i];
      EXPECT_TRUE(Has(lines[i], "\"output_archive\":\"" + Out(expected[i].second) + "\"")) << lines[i];
      EXPECT_TRUE(FileExists(Out(expected[i].second)));
    }
  }
  EXPECT_EQ(lines[4], "{\"summary\":{\"files\":4,\"repaired\":0,\"saved\":3,\"not_saved\":0,\"failed\":1,\"stopped\":0}}");
  EXPECT_FALSE(std::filesystem::exists(Out("in/b/link"))) << "a linked folder is not searched";
  EXPECT_FALSE(FileExists(Out("in/b/ODREP_linked.odg"))) << "a linked file is not repaired";

  // Without -d the files are only tried; the log ends with the count.
  const CliChild log = RunCliChild(scratch.path(), {"-r", in + "/"});
  EXPECT_EQ(log.status, 1);
  const std::vector<std::string> logLines = Lines(log.out);
  ASSERT_FALSE(logLines.empty());
  EXPECT_EQ(logLines.back(), "Files: 4 in all, 3 repaired, 0 saved, 0 not saved, 1 failed, 0 stopped");
  EXPECT_TRUE(Has(log.out, in + "/a/draw.odg  Repaired....\n")) << log.out;
  EXPECT_FALSE(Has(log.out, "Repairing process completed")) << "the per-job closing lines stay out";
}

// Two folder arguments of one name each get their own mirror.
TEST_F(CliBatchTest, FolderArgumentsOfOneNameGetTheirOwnMirrors) {
  Put("x/docs/draw.odg", Drawing("x"));
  Put("y/docs/draw.odg", Drawing("y"));
  const CliChild run =
      RunCliChild(scratch.path(), {"-r", "-d", scratch / "out", "--", scratch / "x/docs", scratch / "y/docs"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(FileExists(Out("docs/ODREP_draw.odg")));
  EXPECT_TRUE(FileExists(Out("docs (2)/ODREP_draw.odg")));
}

// The save folder inside the searched tree is passed over: run twice, with two files at once, the
// second run repairs the same two drawings and never its own ODREP_ output of the first.
TEST_F(CliBatchTest, SaveFolderInsideTheTreeIsNotSearched) {
  Put("docs/a.odg", Drawing("a"));
  Put("docs/z/b.odg", Drawing("b"));
  std::filesystem::create_directories(scratch / "docs/out");
  const std::string docs = scratch / "docs";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const CliChild child = RunCliChild(scratch.path(), {"-r", "-j", "2", "--json", "-d", docs + "/out", docs});
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_TRUE(Has(child.out, "\"summary\":{\"files\":2,")) << child.out;
    EXPECT_FALSE(Has(child.out, "ODREP_ODREP")) << child.out;
  }
  EXPECT_TRUE(FileExists(docs + "/out/docs/ODREP_a.odg"));
  EXPECT_TRUE(FileExists(docs + "/out/docs/z/ODREP_b.odg"));
  EXPECT_FALSE(std::filesystem::exists(docs + "/out/docs/out"));

  // Nor can the results go where the program's temporary folders are emptied.
  const std::string temporary = scratch / ("odrevo-" + std::to_string(::getuid()));
  std::filesystem::create_directories(temporary);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-r", "-d", temporary, docs}, std::vector<std::string>{"-d", temporary + "/", docs + "/a.odg"},
        std::vector<std::string>{"--extract-to", temporary, docs + "/a.odg"}}) {
    const CliChild refused = RunCliChild(scratch.path(), arguments);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_TRUE(Has(refused.err, "temporary working place")) << refused.err;
    EXPECT_TRUE(refused.out.empty()) << "refused before any file is touched\n" << refused.out;
  }
}

// Arch.odg beside the user's own ODREP_Arch.odg, both repaired and saved into their own folder (named as
// files, as a folder with -r and -d its parent, and that two at once): Arch.odg comes first, and its
// archive must not replace the file still to be read, which keeps its bytes.
TEST_F(CliBatchTest, SavingNeverReplacesAFileOfTheRun) {
  struct Case {
    const char* name;
    bool recursive;
    bool parallel;
  };
  for (const Case& c : {Case{"files", false, false}, Case{"recursive", true, false}, Case{"parallel", true, true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(scratch / "in");
    Put("in/Arch.odg", Drawing("arch"));
    const Bytes own = Drawing("own");
    Put("in/ODREP_Arch.odg", own);
    std::vector<std::string> arguments{"--json", "-d"};
    if (c.recursive) arguments.insert(arguments.end(), {scratch.path(), "-r", scratch / "in"});
    else arguments.insert(arguments.end(), {scratch / "in", scratch / "in/Arch.odg", scratch / "in/ODREP_Arch.odg"});
    if (c.parallel) arguments.insert(arguments.end(), {"-j", "2"});
    const CliChild run = RunCliChild(scratch.path(), arguments);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadFileBytes(scratch / "in/ODREP_Arch.odg"), own);
    EXPECT_TRUE(FileExists(scratch / "in/ODREP_Arch (2).odg")) << run.out;
    EXPECT_TRUE(FileExists(scratch / "in/ODREP_ODREP_Arch.odg")) << run.out;
  }
}

// Files repaired three at once, the slow ones first: the log and the reports are exactly those of one
// file at a time, each file's lines together, in the order of the command line.
TEST_F(CliBatchTest, ParallelRunWritesWhatOneAtATimeWrites) {
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i) {
    const std::string name = "f" + std::to_string(i) + ".odg";
    Put(name, Drawing(name, i % 3 == 0 ? 400000 : 0));
    files.push_back(scratch / name);
  }
  // Each run saves into a folder of its own: the second would otherwise replace the first's files and say so.
  const auto run = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = options;
    const std::string out = scratch / ("out" + std::to_string(options.size()) + options.front());
    std::filesystem::create_directories(out);
    args.push_back("-d");
    args.push_back(out);
    args.insert(args.end(), files.begin(), files.end());
    return RunCliChild(scratch.path(), args);
  };
  const CliChild one = run({"-j", "1"}), three = run({"-j3"});
  EXPECT_EQ(one.status, 0) << one.out << one.err;
  EXPECT_EQ(three.status, 0) << three.out << three.err;
  EXPECT_EQ(three.out, one.out);
  EXPECT_EQ(Lines(three.out).back(), "Files: 9 in all, 0 repaired, 9 saved, 0 not saved, 0 failed, 0 stopped");

  const CliChild json = run({"--jobs=3", "--json"});
  const std::vector<std::string> lines = Lines(json.out);
  ASSERT_EQ(lines.size(), files.size() + 1) << json.out;
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_TRUE(Has(lines[i], "{\"file\":\"" + files[i] + "\",\"outcome\":\"saved\"")) << lines[i];
}

TEST_F(CliBatchTest, FaultyBatchOptionsAreUsageErrors) {
  Put("in/a.odg", Drawing("a"));
  const std::string in = scratch / "in";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-j", "0", in}, {"-j", "abc", in}, {"-j300", in}, {"-j"},
        {"-r", "--extract-to", scratch / "out", in}, {"-r", "-d", scratch / "in/a.odg/cannot-be-made", in}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const CliChild run = RunCliChild(scratch.path(), args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "odrevo-cli: ")) << run.err;
  }
}

}  // namespace
