#pragma once
// odrevo-cli's batch (-r, -j): the files of the command line and, with -r, of its folders, repaired
// (and, with -d, saved) one file at a time on -j worker threads, each file on its own; the log and the
// reports are written in the order of the files, and a summary ends the run. The folders are searched
// while the work goes on, and only a few files ahead of the one written last are held, so memory
// stays the same whatever the size of the tree.

#include "cli_options.h"

int RunBatchCommand(const CliOptions& options);
