#pragma once
// The command line of odrevo-cli: options in a small struct, parsed in one place.

#include <string>
#include <vector>

struct CliOptions {
  std::wstring extractTo;    // --extract-to DIR: leave the per-file folders there
  std::wstring destination;  // -d DIR: where the repaired drawings are saved
  bool media = false;        // -m: also copy the drawings' pictures
  bool json = false;         // --json: one JSON report per file on stdout instead of the log
  bool recursive = false;    // -r: a folder argument stands for every repairable file below it
  bool carve = false;        // --carve: the arguments are disk images; their documents are carved out
  int jobs = 0;              // -j N: files repaired at once; 0 when not given (one)
  std::wstring passwordFile; // --password-file FILE: the password of protected files, on its first line
  bool help = false;
  bool version = false;
  std::vector<std::wstring> files;
};

// Parses `args` (without the program name). False with the reason in `error` on a usage error.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);

std::string UsageText();

// The most files -j repairs at once: each has its own worker thread and per-file folder.
inline constexpr int kMaxJobs = 256;

// True when each file is repaired (and saved) on its own and the run ends with a summary (-r or -j).
inline bool IsBatch(const CliOptions& options) { return options.recursive || options.jobs > 0; }
