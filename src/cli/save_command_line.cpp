/*
 * Reduces the save job's row outcomes to one yes or no for the exit status.
 */
#include "save_command_line.h"

#include <algorithm>

bool SaveEveryRow(JobParams& params, std::vector<SavedRow>* rowOutcomes) {
  const auto saved = RunSaveWithReports(params);
  if (saved && rowOutcomes) *rowOutcomes = *saved;
  // An empty list passes, since all_of holds for no rows.
  return saved && std::all_of(saved->begin(), saved->end(),
                              [](const SavedRow& row) { return row.outcome == SaveOutcome::Saved; });
}
