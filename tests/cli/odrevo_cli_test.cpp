// odrevo-cli end to end: the real program, run on real and damaged drawings.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/wide_text.h"
#include "odrevo_config.h"
#include "support/test_support.h"

extern char** environ;

namespace {

const std::string kCli = ODREVO_CLI_PATH;

struct CliRun {
  int status = -1;
  std::string out, err;
};

// Runs odrevo-cli with `args`, stdout and stderr captured separately.
CliRun RunCli(const ScratchDir& scratch, const std::vector<std::string>& args) {
  const std::string outPath = scratch / ".cli-out", errPath = scratch / ".cli-err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv{kCli};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  CliRun run;
  pid_t pid;
  const int rc = posix_spawn(&pid, kCli.c_str(), &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes out = ReadFileBytes(outPath), err = ReadFileBytes(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

const std::string kMail = ODREVO_SUPPORT_MAIL;

std::string OpenedLines(const std::string& p) {
  return p + " file is open....\n" + p + " file is extracted....\n" + p + " file is closed....\n";
}
std::string RepairedLines(const std::string& p) {
  return OpenedLines(p) + p + " preview of file is available....\n" + p + "  Repaired....\n" + std::string(85, '*') + "\n";
}
std::string StoppedLines(const std::string& p) {
  return p + " file is not extracting as process has been stop by the user.... \n" + p + " not Repaired....\n" +
         std::string(85, '*') + "\n";
}
const std::string kEnd = "Repairing process completed....\n" + std::string(64, '_') + "\n\n";

class OdrevoCliTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch / "out");
    std::filesystem::copy_file(DataPath("shapes_text.odg"), drawing);
    WriteFileBytes(noise, NoiseBytes(20000, 5));
  }
  ScratchDir scratch;
  const std::string drawing = scratch / "shapes_text.odg";
  const std::string noise = scratch / "noise.odg";
  const std::string missing = scratch / "missing.odg";
};

TEST_F(OdrevoCliTest, ExtractToLeavesPerFileFoldersAndLogsTheWindowsLines) {
  const CliRun run = RunCli(scratch, {"--extract-to", scratch / "out", drawing, missing, noise, drawing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, RepairedLines(drawing) + missing + " extraction of file failed.Please contact at " + kMail +
                         " for further assitance.\n" + OpenedLines(noise) + noise +
                         " extraction of file failed. Please contact at " + kMail + " for further assitance.\n" +
                         RepairedLines(drawing) + kEnd);
  // The message names the file, as command-line tools do.
  EXPECT_NE(run.err.find("odrevo-cli: " + missing + ": " + ToUtf8(SystemErrorText(ENOENT)) + "\n"), std::string::npos)
      << run.err;
  for (const char* folder : {"shapes_text.odg0", "shapes_text.odg3"}) {
    const std::string perFile = scratch / "out/" + folder;
    EXPECT_TRUE(FileExists(perFile + "/Thumbnails/thumbnail.png")) << folder;
    EXPECT_TRUE(FileExists(perFile + "/content.xml")) << folder;
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "out/noise.odg2"));
  EXPECT_FALSE(FileExists(scratch / "out/missing.odg1"));
}

struct ExitCase {
  const char* title;
  std::vector<std::string> args;  // "@drawing", "@noise", "@missing", "@out" stand for the fixture's paths
  int status;
  const char* inOut;  // text expected on stdout ("" for none)
  const char* inErr;  // text expected on stderr
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.title; }

class OdrevoCliExitTest : public OdrevoCliTest, public testing::WithParamInterface<ExitCase> {
 protected:
  std::string Expand(const std::string& arg) {
    if (arg == "@drawing") return drawing;
    if (arg == "@noise") return noise;
    if (arg == "@missing") return missing;
    if (arg == "@out") return scratch / "out";
    // "@drawing/sub" and "--extract-to=@drawing/sub": a folder below a file, which cannot be made.
    const auto tag = arg.find("@drawing/");
    if (tag != std::string::npos) return arg.substr(0, tag) + drawing + arg.substr(tag + 8);
    return arg;
  }
};

TEST_P(OdrevoCliExitTest, ExitStatus) {
  std::vector<std::string> args;
  for (const auto& arg : GetParam().args) args.push_back(Expand(arg));
  const CliRun run = RunCli(scratch, args);
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_NE(run.out.find(GetParam().inOut), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(GetParam().inErr), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OdrevoCliExitTest,
    testing::Values(ExitCase{"AllRepaired", {"@drawing", "@drawing"}, 0, "Repairing process completed", ""},
                    ExitCase{"NothingSalvageable", {"@drawing", "@noise"}, 1, "extraction of file failed. ", ""},
                    ExitCase{"CannotBeOpened", {"--extract-to", "@out", "@missing"}, 1, "failed.Please", "No such"},
                    ExitCase{"NoFile", {}, 2, "", "no file to repair"},
                    ExitCase{"UnknownOption", {"--frobnicate", "@drawing"}, 2, "", "unknown option --frobnicate"},
                    ExitCase{"ExtractToNeedsAFolder", {"@drawing", "--extract-to"}, 2, "", "needs a folder"},
                    ExitCase{"ExtractToThatCannotBeMade", {"--extract-to=@drawing/sub", "@drawing"}, 2, "", "cannot be made"},
                    ExitCase{"DestinationThatCannotBeMade", {"-d", "@drawing/sub", "@drawing"}, 2, "", "cannot be made"},
                    ExitCase{"MediaNeedsDestination", {"-m", "@drawing"}, 2, "", "option -m needs -d DIR"},
                    ExitCase{"Help", {"--help"}, 0, "Usage: odrevo-cli [-d DIR | --extract-to DIR] [-m] [--json] FILE...", ""},
                    ExitCase{"Version", {"--version"}, 0, "odrevo-cli " ODREVO_VERSION "\n", ""}),
    [](const auto& info) { return std::string(info.param.title); });

// A folder the user names is never cleared: a per-file folder already there stops the command before
// anything is written.
TEST_F(OdrevoCliTest, ExistingPerFileFolderStopsBeforeAnythingIsWritten) {
  std::filesystem::create_directories(scratch / "out/shapes_text.odg1");
  WriteFileText(scratch / "out/shapes_text.odg1/keep.txt", "mine");
  WriteFileText(scratch / "out/other.txt", "mine too");
  const CliRun run = RunCli(scratch, {"--extract-to", scratch / "out", drawing, drawing});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("shapes_text.odg1 already exists"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(scratch / "out/shapes_text.odg1/keep.txt"), BytesOf("mine"));
  EXPECT_EQ(ReadFileBytes(scratch / "out/other.txt"), BytesOf("mine too"));
  EXPECT_FALSE(FileExists(scratch / "out/shapes_text.odg0"));
}

// A missing -d or --extract-to folder is made with the folders above it, as unzip -d does, and the
// command says so; one that would lie in the temporary working place is refused before it is made.
TEST_F(OdrevoCliTest, MissingOutputFolderIsMadeAndSaid) {
  for (const char* option : {"-d", "--extract-to"}) {
    const std::string folder = scratch / (std::string("made") + option + "/a/b");
    const CliRun run = RunCli(scratch, {option, folder, drawing});
    EXPECT_EQ(run.status, 0) << option << run.out << run.err;
    EXPECT_NE(run.err.find("made the folder " + folder + "."), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << option;
    EXPECT_FALSE(std::filesystem::is_empty(folder)) << option;
  }
  const std::string temporary = scratch / ("odrevo-" + std::to_string(getuid()));
  std::filesystem::create_directories(temporary);
  const CliRun refused = RunCli(scratch, {"-d", temporary + "/new/out", drawing});
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_NE(refused.err.find("temporary working place"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(temporary + "/new"));
}

// Without --extract-to the command works in a folder of its own and removes it when it ends; a
// window's DwTmp beside it is left alone.
TEST_F(OdrevoCliTest, OwnWorkingFolderIsRemovedAndDwTmpLeftAlone) {
  const std::string privateFolder = scratch / ("odrevo-" + std::to_string(getuid()));
  std::filesystem::create_directories(privateFolder + "/DwTmp/window.odg0");
  const CliRun run = RunCli(scratch, {drawing});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(privateFolder)) left.push_back(item.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"DwTmp"});
  EXPECT_TRUE(std::filesystem::exists(privateFolder + "/DwTmp/window.odg0"));
}

// Ctrl-C, kill and a closed terminal clear the processing flag: the file being scanned ends its walk,
// the files after it get the stop lines, the closing lines still come, the command's own working folder
// is removed and the command ends with 128 + the signal.
class CliStopSignalTest : public OdrevoCliTest, public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST_P(CliStopSignalTest, StopsTheJobCleanly) {
  const std::string big = scratch / "big.odg";
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const bool sparse = ::ftruncate(fd, off_t{64} << 30) == 0;  // 64 GiB of holes: a walk of many seconds
    ::close(fd);
    if (!sparse) GTEST_SKIP() << "the temporary file system cannot hold a large sparse file";
  }
  std::string out;
  const int status = RunProgramSignalled({kCli, big, drawing, drawing}, &out, GetParam(), [](const std::string& printed) {
    return printed.find(" file is open....\n") != std::string::npos;
  });
  ASSERT_NE(status, -1) << "ended by a signal";
  EXPECT_EQ(status, 128 + GetParam());
  const std::string privateFolder = scratch / ("odrevo-" + std::to_string(getuid()));
  EXPECT_TRUE(!std::filesystem::exists(privateFolder) || std::filesystem::is_empty(privateFolder));
  EXPECT_EQ(out, OpenedLines(big) + big + " extraction of file failed. Please contact at " + kMail +
                     " for further assitance.\n" + StoppedLines(drawing) + StoppedLines(drawing) + kEnd);
}

}  // namespace
