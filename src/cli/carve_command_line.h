#pragma once
// odrevo-cli --carve: finds the OpenDocument files inside disk images, partitions or devices whose
// file system is gone, repairs each as a damaged file and saves it into -d's folder under its title
// (or its byte offset) without replacing anything there.

#include "cli_options.h"

int RunCarveCommand(const CliOptions& options);
