#include "batch_command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

#include "archive/wide_text.h"
#include "batch_file.h"
#include "batch_progress.h"
#include "batch_summary.h"
#include "cli_paths.h"
#include "console_text.h"
#include "interrupt.h"
#include "repair_command_line.h"
#include "repack/input_files.h"
#include "repack/save_names.h"
#include "salvage/shown_text.h"
#include "work_queue.h"

namespace {

// Files handed out beyond the one written next, per worker: enough to keep every worker busy while a
// slow file holds up the writing, few enough that memory stays flat.
constexpr std::size_t kAheadPerWorker = 4;

class BatchRun {
 public:
  explicit BatchRun(const CliOptions& options)
      : options_(options),
        destination_(options.destination.empty() ? std::wstring() : AbsolutePath(options.destination)),
        walk_(options.files, options.recursive, options.destination),
        commandLineNames_([this](const std::wstring& archive) { return arguments_.Holds(archive); }),
        mirroredNames_([this](const std::wstring& archive) { return IsInSourceFolder(archive); }),
        progress_(stderr, ::isatty(STDERR_FILENO) == 1) {
    for (const std::wstring& argument : options.files) arguments_.Add(argument);
  }

  int Run() {
    const auto workers = static_cast<std::size_t>(options_.jobs > 0 ? options_.jobs : 1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back([this] { Work(); });
    const std::size_t ahead = workers * kAheadPerWorker;
    for (;;) {
      while (!searchEnded_ && handedOut_ - written_ < ahead) HandOutNext();
      if (written_ == handedOut_) break;
      Write(queue_.TakeResult(written_++));
    }
    queue_.Close();
    for (std::thread& thread : threads) thread.join();
    progress_.Erase();
    if (options_.json) std::printf("%s\n", summary_.Json().c_str());
    else std::fputs(summary_.Line().c_str(), stdout);
    std::fflush(stdout);
    return ExitStatusOf(allWhole_ && !walkCut_);
  }

 private:
  void HandOutNext() {
    WalkedFile file;
    if (Interrupted()) {
      // A stop that came after the last file was handed out cut nothing short.
      walkCut_ = walk_.Next(file);
      searchEnded_ = true;
      return;
    }
    if (!walk_.Next(file)) {
      searchEnded_ = true;
      return;
    }
    BatchFile work;
    work.file = std::move(file);
    work.destination = destination_;
    // Files of one mirrored folder come from one folder and have distinct names; only the files named
    // on the command line share the destination itself. A mirrored folder that is the file's own
    // folder (-d naming the searched folder's parent) holds the walk's other inputs.
    const std::wstring name = FileNameOf(work.file.path);
    if (work.file.mirror.empty()) {
      work.savedName = commandLineNames_.Claim(destination_, name, &work.passedOverInput);
    } else {
      sourceFolder_ = FolderIdentity(FolderOf(work.file.path));
      work.savedName = mirroredNames_.Claim(SaveFolderOf(destination_, work.file), name, &work.passedOverInput);
    }
    queue_.Put(handedOut_++, std::move(work));
  }

  void Work() {
    std::size_t index = 0;
    BatchFile work;
    while (queue_.Take(index, work)) queue_.Finish(index, Handle(work));
  }

  BatchFileResult Handle(const BatchFile& work) const {
    if (Interrupted()) return NotDone(work, "stopped", L"stopped before this file");
    // A failure of the system while one file is handled must not end the run nor leave the writer
    // waiting for the file: it becomes that file's report.
    try {
      return RepairOneFile(work, options_.media, options_.json);
    } catch (const std::exception& failure) {
      return NotDone(work, "failed", FromUtf8(failure.what()));
    }
  }

  BatchFileResult NotDone(const BatchFile& work, const char* outcome, const std::wstring& reason) const {
    BatchFileResult result;
    result.report.file = work.file.shown;
    result.report.outcome = outcome;
    result.report.reason = reason;
    if (!options_.json)
      result.output.out = ToUtf8(EscapeControlCharacters(work.file.path + L" " + reason) + L"\n" +
                                 EscapeControlCharacters(work.file.path) + L" not Repaired....\n");
    return result;
  }

  void Write(const BatchFileResult& result) {
    progress_.Erase();
    std::fputs(result.output.err.c_str(), stderr);
    if (options_.json) std::printf("%s\n", FileReportJson(result.report).c_str());
    else std::fputs(result.output.out.c_str(), stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    summary_.Count(result.report);
    allWhole_ = allWhole_ && result.whole;
    progress_.Show(summary_.files, static_cast<long>(handedOut_), searchEnded_);
  }

  // A file found by the walk is read; so is every other repairable file of its folder, sooner or later.
  bool IsInSourceFolder(const std::wstring& archive) const {
    struct stat info {};
    return ::stat(ToFsPath(archive).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           FolderIdentity(FolderOf(archive)) == sourceFolder_;
  }

  static std::pair<dev_t, ino_t> FolderIdentity(const std::wstring& folder) {
    struct stat info {};
    if (::stat(ToFsPath(folder).c_str(), &info) != 0) return {0, 0};
    return {info.st_dev, info.st_ino};
  }

  const CliOptions& options_;
  const std::wstring destination_;
  DrawingWalk walk_;
  WorkQueue<BatchFile, BatchFileResult> queue_;
  InputFiles arguments_;  // the files named on the command line
  SaveNames commandLineNames_;
  SaveNames mirroredNames_;
  std::pair<dev_t, ino_t> sourceFolder_{0, 0};  // the folder of the file whose name is being claimed
  BatchSummary summary_;
  BatchProgress progress_;
  std::size_t handedOut_ = 0, written_ = 0;
  bool searchEnded_ = false;
  bool walkCut_ = false;  // a stop ended the search while files were left
  bool allWhole_ = true;
};

}  // namespace

int RunBatchCommand(const CliOptions& options) {
  if (!AcceptOutputFolder(options.destination)) return kExitUsage;
  InstallInterruptHandler(nullptr);
  const int status = BatchRun(options).Run();
  RemoveInterruptHandler();
  return status;
}
