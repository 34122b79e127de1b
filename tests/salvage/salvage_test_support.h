#pragma once
// Shared pieces of the salvage tests: a recording surface that runs with the processing flag set, and
// ways to compare scan rows.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "archive/wide_text.h"
#include "support/recording_surface.h"
#include "support/test_support.h"

inline bool operator==(const SalvageEntry& a, const SalvageEntry& b) {
  return a.compressedSize == b.compressedSize && a.uncompressedSize == b.uncompressedSize && a.name == b.name &&
         a.dataOffset == b.dataOffset;
}

inline void PrintTo(const SalvageEntry& e, std::ostream* out) {
  *out << "{" << ToUtf8(e.name) << ", " << e.compressedSize << ", " << e.uncompressedSize << ", @" << e.dataOffset << "}";
}

inline void PrintTo(const LogLine& line, std::ostream* out) {
  *out << "{\"" << ToUtf8(line.text) << "\", " << line.colour << "}";
}

// A surface whose job is running (processing flag set), working in `folder`.
inline void StartRunning(RecordingSurface& surface, const std::wstring& folder = L"") {
  surface.workingFolder = folder;
  surface.frame.SetProcessing(true);
}
