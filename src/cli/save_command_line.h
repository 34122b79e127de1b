#pragma once
// odrevo-cli's save (-d DIR): the save job run after the repair on the same console surface.

#include "salvage/job_surface.h"

#include <vector>

#include "repack/save_job.h"

// Runs the save job; true only when the destination was accepted and every row was saved whole. Each
// row's outcome goes to `outcomes` when given (left empty when the destination was refused).
bool SaveEveryRow(JobParams& params, std::vector<SavedRow>* outcomes = nullptr);
