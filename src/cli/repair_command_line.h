#pragma once
// odrevo-cli's repair: prepares the working folder, runs the repair job over the command line's files
// on the console surface (then, with -d, the save job) and turns the outcome into the exit status.

#include "cli_options.h"

inline constexpr int kExitRepaired = 0;
inline constexpr int kExitNotRepaired = 1;
inline constexpr int kExitUsage = 2;

int RunRepairCommand(const CliOptions& options);
