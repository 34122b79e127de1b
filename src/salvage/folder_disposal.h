#pragma once
// Deleting a folder tree of a hundred thousand salvaged files takes seconds, and no command may wait
// that long. A folder handed over here is first moved aside in one rename, into a fresh folder of the
// trash place (the private temporary folder, on the same file system), so its name is free at once and
// the next repair can use it; a thread of its own then deletes what was moved aside. Deleting never
// follows a symbolic link (see DeleteFolderTree).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Names of the folders that hold what was moved aside, in the trash place.
inline constexpr char kAsidePrefix[] = "DwTmp-deleting-";

class FolderDisposal {
 public:
  // `busyChanged` is called, on whichever thread notices, when the first folder is handed over after an
  // idle time and when the last one is gone (on the deleting thread); the callee asks Busy(), which is
  // true from the first moment to the last.
  explicit FolderDisposal(std::function<void()> busyChanged = {});
  // Waits until everything handed over is deleted.
  ~FolderDisposal();
  FolderDisposal(const FolderDisposal&) = delete;
  FolderDisposal& operator=(const FolderDisposal&) = delete;

  // Moves `path` (a folder, or a link or file under that name) aside into `trashPlace` and has it
  // deleted in the background. When it cannot be moved aside it is deleted here and now, so its name is
  // free when this returns either way. Nothing when `path` does not exist.
  void Dispose(const std::wstring& path, const std::wstring& trashPlace);
  // Has the folders an earlier run moved aside into `trashPlace` but did not live to delete deleted too.
  void DisposeLeftovers(const std::wstring& trashPlace);
  bool Busy();
  // Returns once everything handed over so far is deleted.
  void Wait();

 private:
  void Enqueue(std::string asideFolder);
  void Run();

  std::function<void()> busyChanged_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool working_ = false;
  bool ending_ = false;
  std::thread thread_;
};
