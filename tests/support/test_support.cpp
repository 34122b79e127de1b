/*
 * Gives tests a private temporary folder, whole-file reads and writes, made-up data, and a way to
 * run a program and catch its output. ScratchDir changes TMPDIR for the whole process, and
 * programs started here inherit that environment, so they see the same folder. Each ScratchDir
 * puts back the TMPDIR it found, so nested ones must be destroyed in reverse order.
 */
#include "support/test_support.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "archive/wide_text.h"

extern char** environ;

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  hadTmpdir_ = base != nullptr;
  // Copied now, because the setenv below may invalidate the pointer from getenv. An empty TMPDIR
  // counts as set and is restored as empty, though the folder is then made under /tmp.
  if (hadTmpdir_) oldTmpdir_ = base;
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/odrevo-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  setenv("TMPDIR", path_.c_str(), 1);
}

ScratchDir::~ScratchDir() {
  if (hadTmpdir_)
    setenv("TMPDIR", oldTmpdir_.c_str(), 1);
  else
    unsetenv("TMPDIR");
  // Given an error code, remove_all reports failures there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::wstring ScratchDir::wpath() const { return FromUtf8(path_); }

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty result, not an error.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, std::string_view text) { WriteFileBytes(path, BytesOf(text)); }

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string DataPath(std::string_view name) { return std::string(ODREVO_TEST_DATA_DIR) + "/" + std::string(name); }

Bytes RawDeflate(const Bytes& data, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // deflate gets a single call, so the buffer must hold the whole result. deflateBound gives that
  // upper limit, and any outcome but Z_STREAM_END is an error.
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes NoiseBytes(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  // A state of 0 would stay 0 through every shift and XOR, so seed 0 becomes 1 and both give the
  // same bytes. From 1 the three steps give 8193, 8193 and 270369, whose low byte 0x21 is the
  // first output.
  std::uint32_t x = seed ? seed : 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  return RunProgramSignalled(argv, output, 0, nullptr);
}

int RunProgramSignalled(const std::vector<std::string>& argv, std::string* output, int signal,
                        const std::function<bool(const std::string&)>& when) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed, or read would never report the end of the
  // output.
  close(pipeFds[1]);
  std::string captured;
  bool signalled = false;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    captured.append(buffer, static_cast<std::size_t>(n));
    // `when` sees all the output so far after each chunk, and the signal is sent once at most. The
    // child is not waited for until after the loop, so its pid still belongs to it even if it has
    // already exited.
    if (rc == 0 && when && !signalled && when(captured)) {
      kill(pid, signal);
      signalled = true;
    }
  }
  close(pipeFds[0]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = captured;
  // A program ended by a signal gives -1 too, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  for (std::size_t start = 0; start <= dirs.size();) {
    const auto end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line end adds no empty line, but empty lines between others are kept: "a\n\nb\n" gives
  // "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
