// odrevo-cli: the repair and save jobs of Odrevo without a window, for scripts and batch work.
#include <cstdio>
#include <string>
#include <vector>

#include "batch_command_line.h"
#include "carve_command_line.h"
#include "cli_options.h"
#include "odrevo_config.h"
#include "package/file_io.h"
#include "repair_command_line.h"

int main(int argc, char** argv) {
  IgnoreFileSizeLimitSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(args, options, error)) {
    std::fprintf(stderr, "odrevo-cli: %s\nTry 'odrevo-cli --help' for more information.\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitRepaired;
  }
  if (options.version) {
    std::printf("odrevo-cli %s\n", ODREVO_VERSION);
    return kExitRepaired;
  }
  if (options.carve) return RunCarveCommand(options);
  return IsBatch(options) ? RunBatchCommand(options) : RunRepairCommand(options);
}
