// The package step (XML rescue, default content, mimetype, lost pictures, manifest) on an arbitrary
// salvaged folder. Each record of the input is a name choice (one of the parts a drawing has, or a free
// name of up to 64 bytes) and the file's content (16-bit length, then bytes); names that climb out of
// the folder are left out, as extraction leaves them out.
#include <cstdint>
#include <string>

#include "archive/wide_text.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "package/file_io.h"
#include "salvage/entry_extraction.h"
#include "salvage/package_step.h"
#include "salvage/working_folder.h"
#include "support/recording_surface.h"

namespace {

const char* const kParts[] = {"content.xml",  "styles.xml",           "META-INF/manifest.xml", "mimetype",
                              "Pictures/a.png", "Object 1/content.xml", "Thumbnails/thumbnail.png", "meta.xml"};

std::wstring NameOf(FuzzInput& input) {
  const std::uint8_t choice = input.Byte();
  if (choice < 8 * 16) return FromLatin1(kParts[choice % 8]);
  return FromLatin1(input.Text(input.Byte() % 64));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::wstring folder = FromUtf8(FuzzScratch() + "/package");
  std::wstring problem;
  if (!MakeWorkingFolder(folder, problem)) return 0;
  RecordingSurface surface;
  for (int record = 0; record < 32 && !input.empty(); ++record) {
    std::wstring target = NameOf(input);
    const std::string content = input.Text(input.U16());
    if (!PrepareEntryPath(folder + L"/", target, problem)) continue;
    PendingFile file(target);
    if (file.valid() && WriteAll(file.fd(), content.data(), content.size())) file.Commit(PendingFile::Replace::RemovingFirst);
  }
  MakePackage(folder, FromUtf8(FuzzScratch() + "/damaged.odg"), surface);
  DeleteFolderTree(folder);
  return 0;
}
