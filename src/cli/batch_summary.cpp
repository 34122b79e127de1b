/*
 * Sorts each report by its outcome into one of five counts and gives the totals as a text line or
 * as JSON.
 */
#include "batch_summary.h"

// An outcome that matches none of the four names counts as failed, so the five counts add up to
// files.
void BatchSummary::Count(const FileReport& report) {
  ++files;
  if (report.outcome == "repaired") ++repaired;
  else if (report.outcome == "saved") ++saved;
  else if (report.outcome == "not-saved") ++notSaved;
  else if (report.outcome == "stopped") ++stopped;
  else ++failed;
}

std::string BatchSummary::Line() const {
  return "Files: " + std::to_string(files) + " in all, " + std::to_string(repaired) + " repaired, " +
         std::to_string(saved) + " saved, " + std::to_string(notSaved) + " not saved, " + std::to_string(failed) +
         " failed, " + std::to_string(stopped) + " stopped\n";
}

// Has no line break at its end, unlike Line(); the batch prints one after it.
std::string BatchSummary::Json() const {
  return "{\"summary\":{\"files\":" + std::to_string(files) + ",\"repaired\":" + std::to_string(repaired) +
         ",\"saved\":" + std::to_string(saved) + ",\"not_saved\":" + std::to_string(notSaved) +
         ",\"failed\":" + std::to_string(failed) + ",\"stopped\":" + std::to_string(stopped) + "}}";
}
