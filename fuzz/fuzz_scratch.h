#pragma once
// A scratch folder of the fuzzing process's own, made once; TMPDIR points into it, so the program's
// private temporary folder (and its "OPC" files) is there as well. It lies in memory (/dev/shm) where
// there is such a file system: every input writes and deletes files, and a disk makes that the cost.
// It is removed when the fuzzer exits.

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzScratch() {
  // Never destroyed, so the exit handler that removes the folder can still read its name.
  static const std::string* const folder = [] {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/odrevo-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) ::abort();
    ::setenv("TMPDIR", pattern.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzScratch(), ignored);
    });
    return new std::string(pattern);
  }();
  return *folder;
}
