#pragma once
// Helpers shared by the test programs of every layer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary directory, removed with everything in it on destruction.
// While it lives, TMPDIR points into it (so the program's private temporary folder is the test's own).
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::wstring wpath() const;
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
  std::string oldTmpdir_;
  bool hadTmpdir_ = false;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
void WriteFileText(const std::string& path, std::string_view text);
bool FileExists(const std::string& path);

// A copy of tests/data/<name>.
std::string DataPath(std::string_view name);

// A raw DEFLATE stream (window bits -15) of `data`.
Bytes RawDeflate(const Bytes& data, int level = 6);
Bytes BytesOf(std::string_view text);

// What a program printed, line by line (without the line ends), and whether `text` holds `part`.
std::vector<std::string> Lines(const std::string& text);
bool Has(std::string_view text, std::string_view part);
// `size` bytes that deflate poorly (a fixed pseudo-random sequence).
Bytes NoiseBytes(std::size_t size, std::uint32_t seed = 1);

// Runs a program (no shell) and returns its exit status (-1 when it could not be started); its
// stdout is captured into `output` when given.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
// The same, sending `signal` to the program once `when` holds for what it has printed so far.
int RunProgramSignalled(const std::vector<std::string>& argv, std::string* output, int signal,
                        const std::function<bool(const std::string&)>& when);
// True when `program` is found on PATH.
bool HaveProgram(const std::string& program);
