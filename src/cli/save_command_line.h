#pragma once
// odrevo-cli's save (-d DIR): the save job run after the repair on the same console surface.

#include "salvage/job_surface.h"

// Runs the save job; true only when the destination was accepted and every row was saved whole.
bool SaveEveryRow(JobParams& params);
