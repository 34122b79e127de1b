// odrevo-cli: the repair and save jobs of Odrevo without a window, for scripts and batch work.
#include <cstdio>
#include <string>
#include <vector>

#include "batch_command_line.h"
#include "carve_command_line.h"
#include "cli_options.h"
#include "console_password.h"
#include "archive/wide_text.h"
#include "odrevo_config.h"
#include "package/file_io.h"
#include "repair_command_line.h"

// Help and version are answered before the password file is touched, so both work even when that
// file cannot be read.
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
    // kExitRepaired is 0, so it serves here as plain success although nothing was repaired.
    return kExitRepaired;
  }
  if (options.version) {
    std::printf("odrevo-cli %s\n", ODREVO_VERSION);
    return kExitRepaired;
  }
  std::wstring passwordError;
  if (!options.passwordFile.empty() && !UsePasswordFile(options.passwordFile, passwordError)) {
    std::fprintf(stderr, "odrevo-cli: cannot read the password file %s\n", ToUtf8(passwordError).c_str());
    return kExitUsage;
  }
  // The carve option is tested first, so it wins even when the options would also count as a
  // batch.
  const int status = options.carve           ? RunCarveCommand(options)
                     : IsBatch(options) ? RunBatchCommand(options)
                                        : RunRepairCommand(options);
  // The status is kept in a variable so that this runs after whichever command was chosen, whether
  // it succeeded or not.
  ForgetPasswordFile();
  return status;
}
