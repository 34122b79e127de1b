#pragma once
// Damaged drawings as a user has them, and a record of everything about them a program could change:
// the tests that repair and save them check afterwards that every source is exactly as it was.

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

struct SourceState {
  Bytes bytes;
  timespec modified {};
  mode_t mode = 0;
  bool operator==(const SourceState& other) const;
};

// Every entry of `folder` by name, so a new file beside the sources shows as well.
using SourceStates = std::map<std::string, SourceState>;
SourceStates StateOf(const std::string& folder);

// Makes `folder` with the four drawings of the test data, one cut in half and one with its directory
// gone, all dated in the past (so any write would show in the time) and one of them read-only. Returns
// their paths.
std::vector<std::string> MakeSources(const std::string& folder);
