// The scan and the extraction of an arbitrary file into a scratch per-file folder, as a repair does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "archive/wide_text.h"
#include "fuzz_scratch.h"
#include "salvage/entry_extraction.h"
#include "salvage/local_header_scanner.h"
#include "salvage/working_folder.h"
#include "support/recording_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string damaged = FuzzScratch() + "/damaged.odg", folder = FuzzScratch() + "/out";
  const int fd = ::open(damaged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) ::abort();
  ::close(fd);

  RecordingSurface surface;
  surface.frame.SetProcessing(true);
  JobParams params = surface.params();
  // Nearly every fuzzed entry fails its CRC-32: the small budget keeps the scanner fuzzed at speed.
  params.smallRestoreBudget = true;
  const std::wstring wideDamaged = FromUtf8(damaged), wideFolder = FromUtf8(folder);
  std::wstring problem;
  if (!MakeWorkingFolder(wideFolder, problem)) ::abort();
  if (ScanLocalHeaders(wideDamaged, params)) ExtractAllEntries(wideFolder, wideDamaged, params);
  DeleteFolderTree(wideFolder);
  return 0;
}
