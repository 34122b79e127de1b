#include "carve_command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "archive/wide_text.h"
#include "batch_file.h"
#include "carve/carved_name.h"
#include "carve/document_copy.h"
#include "carve/document_finder.h"
#include "carve_image.h"
#include "carve_progress.h"
#include "carve_report.h"
#include "carved_placement.h"
#include "cli_paths.h"
#include "console_text.h"
#include "interrupt.h"
#include "repair_command_line.h"
#include "salvage/shown_text.h"
#include "salvage/working_folder.h"

namespace {

class CarveRun {
 public:
  CarveRun(const CliOptions& options, std::wstring workFolder)
      : options_(options),
        destination_(AbsolutePath(options.destination)),
        workFolder_(std::move(workFolder)),
        progress_(stderr, ::isatty(STDERR_FILENO) == 1) {}

  void CarveImageFile(const std::wstring& shown) {
    ++summary_.images;
    CarveImage image;
    std::wstring problem;
    if (!OpenCarveImage(shown, image, problem)) {
      Complain(shown + L": " + problem);
      ++summary_.imagesFailed;
      return;
    }
    if (FolderLiesOnImage(destination_, image)) {
      Complain(destination_ + L" lies on " + shown +
               L", the medium being carved: writing there could overwrite the documents still to be found; "
               L"choose a folder on another medium.");
      ++summary_.imagesFailed;
      refused_ = true;
      return;
    }
    progress_.StartImage(ToUtf8(EscapeControlCharacters(shown)), image.length);
    DocumentFinder finder(image.fd.get(), image.length);
    const FinderOutcome outcome = finder.Run(
        [&](const FoundDocument& found) { Write(Carve(image.fd.get(), shown, found)); },
        [&](std::uint64_t position) {
          progress_.Show(position, summary_.documents);
          return !Interrupted();
        });
    progress_.Erase();
    summary_.bytesRead += outcome.bytesRead;
    summary_.unreadableBytes += outcome.unreadableBytes;
    summary_.stopped = summary_.stopped || outcome.stopped;
  }

  int Finish() {
    progress_.Erase();
    if (options_.json) std::printf("%s\n", summary_.Json().c_str());
    else std::fputs(summary_.Line().c_str(), stdout);
    std::fflush(stdout);
    if (refused_) return kExitUsage;
    const bool whole = summary_.imagesFailed == 0 && !summary_.stopped && summary_.documents > 0 &&
                       summary_.saved == summary_.documents && allWhole_;
    return whole ? kExitRepaired : kExitNotRepaired;
  }

 private:
  struct Carved {
    CarvedReport carved;
    BatchFileResult result;
  };

  // Copies the document out of the image into a file of its own and repairs and saves that file as any
  // damaged file. The file's name tells the log where the document lay.
  Carved Carve(int imageFd, const std::wstring& shownImage, const FoundDocument& found) {
    Carved done;
    done.carved.image = shownImage;
    done.carved.found = found;
    const std::wstring name = FileNameOf(shownImage) + L"@" + std::to_wstring(found.offset) + L"." +
                              FromUtf8(found.start.extension);
    const std::wstring path = JoinPath(workFolder_, name);
    UniqueFd file(::open(ToFsPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const CopyOutcome copied = file.valid() ? CopyDocument(imageFd, found, file.get()) : CopyOutcome{false, 0, errno};
    summary_.unreadableBytes += copied.unreadableBytes;
    if (!copied.ok || !file.Close()) {
      done.result.report.file = shownImage + L"@" + std::to_wstring(found.offset);
      done.result.report.outcome = "failed";
      done.result.report.reason = L"cannot write " + path + L": " + SystemErrorText(copied.error != 0 ? copied.error : errno);
      ::unlink(ToFsPath(path).c_str());
      done.carved.report = done.result.report;
      return done;
    }
    BatchFile work;
    work.file.path = path;
    work.file.shown = shownImage + L"@" + std::to_wstring(found.offset);
    work.destination = destination_;
    work.save = [&](ConsoleSurface& surface, const std::wstring& perFileFolder) {
      return SaveCarved(surface, path, perFileFolder, found);
    };
    // A failure of the system while one document is handled must not end the run: it becomes that
    // document's report.
    try {
      done.result = RepairOneFile(work, false, options_.json);
    } catch (const std::exception& failure) {
      done.result.report.file = work.file.shown;
      done.result.report.outcome = "failed";
      done.result.report.reason = FromUtf8(failure.what());
    }
    ::unlink(ToFsPath(path).c_str());
    done.carved.report = done.result.report;
    return done;
  }

  // The repaired document is packed as any repaired file is (into a folder of the run's own), then put
  // into -d's folder under its title or offset, never replacing what is there.
  SavedRow SaveCarved(ConsoleSurface& surface, const std::wstring& path, const std::wstring& perFileFolder,
                      const FoundDocument& found) {
    const std::wstring title = TitleOfMeta(JoinPath(perFileFolder, L"meta.xml"));
    const std::wstring name = CarvedFileName(title, found.offset, found.start.extension);
    const std::wstring staging = perFileFolder + L".saved";
    std::wstring problem;
    SavedRow saved;
    if (!MakeWorkingFolder(staging, problem)) {
      surface.AppendLogLine(path + L" could not be saved: " + problem + L"\r\n", kBlack);
      surface.AppendLogLine(path + L" not saved....\r\n", kRed);
      saved.outcome = SaveOutcome::Failed;
      return saved;
    }
    // Packed under the carved file's own name, so the save tells nothing of names; the title comes with
    // the placing.
    saved = SaveRow(surface, path, perFileFolder, staging, FileNameOf(path));
    std::wstring placed;
    if (!saved.archive.empty()) {
      if (PlaceWithoutReplacing(saved.archive, destination_, name, placed, problem)) {
        surface.AppendLogLine(path + L" saved as " + placed + L"....\r\n", kBlack);
        saved.archive = placed;
      } else {
        surface.AppendLogLine(path + L" could not be saved: " + problem + L"\r\n", kBlack);
        surface.AppendLogLine(path + L" not saved....\r\n", kRed);
        saved.outcome = SaveOutcome::Failed;
        saved.archive.clear();
      }
    }
    DeleteFolderTree(staging);
    ::rmdir(ToFsPath(staging).c_str());
    return saved;
  }

  void Write(const Carved& done) {
    progress_.Erase();
    std::fputs(done.result.output.err.c_str(), stderr);
    if (options_.json) {
      std::printf("%s\n", CarvedReportJson(done.carved).c_str());
    } else {
      std::printf("%s\n", ToUtf8(EscapeControlCharacters(CarvedDocumentLine(done.carved))).c_str());
      std::fputs(done.result.output.out.c_str(), stdout);
      if (done.result.output.out.empty() && !done.carved.report.reason.empty())
        std::printf("%s\n", ToUtf8(EscapeControlCharacters(done.carved.report.file + L" " + done.carved.report.reason)).c_str());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    summary_.Count(done.carved.report);
    allWhole_ = allWhole_ && done.result.whole;
  }

  const CliOptions& options_;
  const std::wstring destination_;
  const std::wstring workFolder_;
  CarveProgress progress_;
  CarveSummary summary_;
  bool refused_ = false;
  bool allWhole_ = true;
};

}  // namespace

int RunCarveCommand(const CliOptions& options) {
  if (!AcceptOutputFolder(options.destination)) return kExitUsage;
  std::wstring workFolder, problem;
  if (!MakeOwnWorkingFolder(workFolder, problem)) {
    Complain(problem);
    return kExitNotRepaired;
  }
  InstallInterruptHandler(nullptr);
  CarveRun run(options, workFolder);
  for (const std::wstring& image : options.files) {
    if (Interrupted()) break;
    run.CarveImageFile(image);
  }
  const int status = run.Finish();
  RemoveInterruptHandler();
  RemoveOwnWorkingFolder(workFolder);
  return status;
}
