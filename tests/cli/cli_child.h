#pragma once
// Runs odrevo-cli as a child process under chosen resource limits and reports how it ended, what it
// printed and how much memory it took at its peak. Header-only: the layer's test program is made of
// its *_test.cpp files.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

struct CliChild {
  bool exited = false;  // false when a signal ended it (or it could not be started)
  int status = -1;      // exit status when it exited
  int signal = 0;       // the signal that ended it otherwise
  long peakKiB = 0;     // peak resident memory
  std::string out, err;
};

// `fileSizeLimit` is the child's RLIMIT_FSIZE in bytes (0 for none). Output goes through files in
// `folder`, written before the limit is set so the log itself is never cut short by it.
inline CliChild RunCliChild(const std::string& folder, const std::vector<std::string>& args,
                            rlim_t fileSizeLimit = 0) {
  const std::string cli = ODREVO_CLI_PATH, outPath = folder + "/.child-out", errPath = folder + "/.child-err";
  std::vector<std::string> argv{cli};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  CliChild child;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (fileSizeLimit != 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(cli.c_str(), raw.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  if (pid < 0) return child;
  int status = 0;
  rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return child;
  child.exited = WIFEXITED(status);
  child.status = child.exited ? WEXITSTATUS(status) : -1;
  child.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  child.peakKiB = usage.ru_maxrss;
  const Bytes outBytes = ReadFileBytes(outPath), errBytes = ReadFileBytes(errPath);
  child.out.assign(outBytes.begin(), outBytes.end());
  child.err.assign(errBytes.begin(), errBytes.end());
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return child;
}
