#include "carve_command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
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
#include "work_queue.h"

namespace {

// Documents handed out beyond the one written next, per worker (as for -r): every worker stays busy while
// a slow document holds up the writing, and memory stays flat.
constexpr std::size_t kAheadPerWorker = 4;

// Documents go into -d's folder in the order they were found, whatever worker finishes first, so two
// documents of one title get the same names in every run.
class PlacingTurns {
 public:
  void Wait(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return next_ == index; });
  }
  void Done(std::size_t index) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (next_ == index) ++next_;
    }
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::size_t next_ = 0;
};

struct CarveWork {
  int imageFd = -1;
  std::wstring shownImage;
  FoundDocument found;
};

struct Carved {
  CarvedReport carved;
  BatchFileResult result;
  std::uint64_t unreadableBytes = 0;  // sectors of the document that could not be read
};

class CarveRun {
 public:
  CarveRun(const CliOptions& options, std::wstring workFolder)
      : options_(options),
        destination_(AbsolutePath(options.destination)),
        workFolder_(std::move(workFolder)),
        workers_(static_cast<std::size_t>(options.jobs > 0 ? options.jobs : 1)),
        progress_(stderr, ::isatty(STDERR_FILENO) == 1) {
    for (std::size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { Work(); });
  }

  ~CarveRun() {
    queue_.Close();
    for (std::thread& thread : threads_) thread.join();
  }

  // Streams one image on this thread; the workers repair what it finds. Every document of the image is
  // written before the image is closed.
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
        [&](const FoundDocument& found) { HandOut(CarveWork{image.fd.get(), shown, found}); },
        [&](std::uint64_t position) {
          WriteFinished();
          progress_.Show(position, summary_.documents + static_cast<long>(handedOut_ - written_));
          return !Interrupted();
        });
    while (written_ < handedOut_) Write(queue_.TakeResult(written_++));
    progress_.Erase();
    summary_.bytesRead += outcome.bytesRead;
    summary_.unreadableBytes += outcome.unreadableBytes;
    summary_.searchStopped = summary_.searchStopped || outcome.stopped;
  }

  int Finish() {
    progress_.Erase();
    if (options_.json) std::printf("%s\n", summary_.Json().c_str());
    else std::fputs(summary_.Line().c_str(), stdout);
    std::fflush(stdout);
    if (refused_) return kExitUsage;
    const bool whole = summary_.imagesFailed == 0 && !summary_.searchStopped && summary_.documents > 0 &&
                       summary_.saved == summary_.documents && allWhole_;
    return ExitStatusOf(whole);
  }

 private:
  void HandOut(CarveWork work) {
    while (handedOut_ - written_ >= workers_ * kAheadPerWorker) Write(queue_.TakeResult(written_++));
    queue_.Put(handedOut_++, std::move(work));
  }

  // Writes the results that are ready, in order, without waiting for any.
  void WriteFinished() {
    Carved done;
    while (written_ < handedOut_ && queue_.TryTakeResult(written_, done)) {
      ++written_;
      Write(done);
    }
  }

  void Work() {
    std::size_t index = 0;
    CarveWork work;
    while (queue_.Take(index, work)) {
      Carved done = Interrupted() ? Stopped(work) : Carve(index, work);
      turns_.Done(index);
      queue_.Finish(index, std::move(done));
    }
  }

  static std::wstring ShownDocument(const CarveWork& work) {
    return work.shownImage + L"@" + std::to_wstring(work.found.offset);
  }

  Carved NotDone(const CarveWork& work, const char* outcome, const std::wstring& reason) const {
    Carved done;
    done.carved.image = work.shownImage;
    done.carved.found = work.found;
    done.result.report.file = ShownDocument(work);
    done.result.report.outcome = outcome;
    done.result.report.reason = reason;
    done.carved.report = done.result.report;
    return done;
  }

  Carved Stopped(const CarveWork& work) const { return NotDone(work, "stopped", L"stopped before this document"); }

  // Copies the document out of the image into a file of its own and repairs and saves that file as any
  // damaged file. The file's name tells the log where the document lay.
  Carved Carve(std::size_t index, const CarveWork& work) {
    const FoundDocument& found = work.found;
    const std::wstring path = JoinPath(workFolder_, std::to_wstring(index) + L"-" + FileNameOf(work.shownImage) + L"@" +
                                                        std::to_wstring(found.offset) + L"." +
                                                        FromUtf8(found.start.extension));
    UniqueFd file(::open(ToFsPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const CopyOutcome copied = file.valid() ? CopyDocument(work.imageFd, found, file.get()) : CopyOutcome{false, 0, errno};
    const int copyError = copied.error != 0 ? copied.error : errno;
    if (!copied.ok || !file.Close()) {
      ::unlink(ToFsPath(path).c_str());
      Carved done = NotDone(work, "failed", L"cannot write " + path + L": " + SystemErrorText(copyError));
      done.unreadableBytes = copied.unreadableBytes;
      return done;
    }
    BatchFile batchFile;
    batchFile.file.path = path;
    batchFile.file.shown = ShownDocument(work);
    batchFile.destination = destination_;
    batchFile.save = [&](ConsoleSurface& surface, const std::wstring& perFileFolder) {
      return SaveCarved(surface, index, path, perFileFolder, found);
    };
    Carved done;
    // A failure of the system while one document is handled must not end the run: it becomes that
    // document's report.
    try {
      done.result = RepairOneFile(batchFile, false, options_.json);
    } catch (const std::exception& failure) {
      done = NotDone(work, "failed", FromUtf8(failure.what()));
    }
    ::unlink(ToFsPath(path).c_str());
    done.carved.image = work.shownImage;
    done.carved.found = found;
    done.carved.report = done.result.report;
    done.unreadableBytes = copied.unreadableBytes;
    return done;
  }

  // The repaired document is packed as any repaired file is (into a folder of the run's own), then put
  // into -d's folder under its title or offset, never replacing what is there, in its turn.
  SavedRow SaveCarved(ConsoleSurface& surface, std::size_t index, const std::wstring& path,
                      const std::wstring& perFileFolder, const FoundDocument& found) {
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
      turns_.Wait(index);
      const bool ok = PlaceWithoutReplacing(saved.archive, destination_, name, placed, problem);
      turns_.Done(index);
      if (ok) {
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
    summary_.unreadableBytes += done.unreadableBytes;
    allWhole_ = allWhole_ && done.result.whole;
  }

  const CliOptions& options_;
  const std::wstring destination_;
  const std::wstring workFolder_;
  const std::size_t workers_;
  WorkQueue<CarveWork, Carved> queue_;
  PlacingTurns turns_;
  std::vector<std::thread> threads_;
  CarveProgress progress_;
  CarveSummary summary_;
  std::size_t handedOut_ = 0, written_ = 0;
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
  int status = kExitNotRepaired;
  {
    CarveRun run(options, workFolder);
    for (const std::wstring& image : options.files) {
      if (Interrupted()) break;
      run.CarveImageFile(image);
    }
    status = run.Finish();
  }
  RemoveInterruptHandler();
  RemoveOwnWorkingFolder(workFolder);
  return status;
}
