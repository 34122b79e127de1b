#pragma once
// The six texts of the instruction area under the footer, each with the words shown bold.

#include <string>
#include <vector>

#include "salvage/job_surface.h"

struct InstructionText {
  std::wstring text;
  std::vector<BoldSpan> bold;
};

// At creation, and (with "preview" bold as well) when Remove files empties the list.
InstructionText StartInstruction();
InstructionText EmptiedListInstruction();
