#include "save_command_line.h"

#include <algorithm>


bool SaveEveryRow(JobParams& params, std::vector<SaveOutcome>* rowOutcomes) {
  const auto outcomes = RunSave(params);
  if (outcomes && rowOutcomes) *rowOutcomes = *outcomes;
  return outcomes && std::all_of(outcomes->begin(), outcomes->end(),
                                 [](SaveOutcome outcome) { return outcome == SaveOutcome::Saved; });
}
