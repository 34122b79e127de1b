#pragma once
// The count a batch (-r, -j) ends with: how many files came out repaired, saved, not saved, failed or
// stopped.

#include <string>

#include "json_report.h"

struct BatchSummary {
  long files = 0;
  long repaired = 0;  // repaired (no -d)
  long saved = 0;     // repaired and saved
  long notSaved = 0;  // repaired, but no archive could be written
  long failed = 0;    // not opened, nothing found, or a system failure
  long stopped = 0;   // a stop signal came before the file was done

  void Count(const FileReport& report);
  // "Files: 300 in all, 0 repaired, 297 saved, 1 not saved, 2 failed, 0 stopped" and a line break.
  std::string Line() const;
  // {"summary":{"files":300,"repaired":0,"saved":297,"not_saved":1,"failed":2,"stopped":0}} on one line.
  std::string Json() const;
};
