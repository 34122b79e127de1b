#include "save_command_line.h"

#include <algorithm>

#include "repack/save_job.h"

bool SaveEveryRow(JobParams& params) {
  const auto outcomes = RunSave(params);
  return outcomes && std::all_of(outcomes->begin(), outcomes->end(),
                                 [](SaveOutcome outcome) { return outcome == SaveOutcome::Saved; });
}
