#include "salvage/folder_disposal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/wide_text.h"
#include "salvage/working_folder.h"

namespace {

// Deletes `path` and everything below it; a link or a file goes as itself.
void DeleteWhole(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    DeleteFolderTree(FromUtf8(path));
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// A fresh folder of the trash place holding `path` under the name "aside", or empty when `path` cannot
// be moved there (then nothing was changed).
std::string MoveAside(const std::string& path, const std::string& trashPlace) {
  std::string holder = trashPlace + "/" + kAsidePrefix + "XXXXXX";
  if (!::mkdtemp(holder.data())) return {};
  if (std::rename(path.c_str(), (holder + "/aside").c_str()) == 0) return holder;
  ::rmdir(holder.c_str());
  return {};
}

}  // namespace

FolderDisposal::FolderDisposal(std::function<void()> busyChanged) : busyChanged_(std::move(busyChanged)) {}

FolderDisposal::~FolderDisposal() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FolderDisposal::Dispose(const std::wstring& path, const std::wstring& trashPlace) {
  const std::string fsPath = ToFsPath(path);
  struct stat info {};
  if (fsPath.empty() || ::lstat(fsPath.c_str(), &info) != 0) return;
  std::string aside = trashPlace.empty() ? std::string() : MoveAside(fsPath, ToFsPath(trashPlace));
  if (aside.empty()) {
    DeleteWhole(fsPath);
    return;
  }
  Enqueue(std::move(aside));
}

void FolderDisposal::DisposeLeftovers(const std::wstring& trashPlace) {
  const std::string place = ToFsPath(trashPlace);
  DIR* listing = place.empty() ? nullptr : ::opendir(place.c_str());
  if (!listing) return;
  std::vector<std::string> leftovers;
  while (const dirent* child = ::readdir(listing)) {
    if (std::strncmp(child->d_name, kAsidePrefix, sizeof kAsidePrefix - 1) == 0)
      leftovers.push_back(place + "/" + child->d_name);
  }
  ::closedir(listing);
  for (std::string& leftover : leftovers) Enqueue(std::move(leftover));
}

void FolderDisposal::Enqueue(std::string asideFolder) {
  bool becameBusy = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    becameBusy = queue_.empty() && !working_;
    queue_.push_back(std::move(asideFolder));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  if (becameBusy && busyChanged_) busyChanged_();
  changed_.notify_all();
}

bool FolderDisposal::Busy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return working_ || !queue_.empty();
}

void FolderDisposal::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !working_ && queue_.empty(); });
}

void FolderDisposal::Run() {
  // The deleting runs at the program's own priority. Lowered, it starved on a busy machine: 131,000 files
  // took minutes in the background while the same deleting at exit took seconds. The window stays
  // responsive either way (it never waits for this thread), and a job's writes go to new folders.
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, and nothing is left to delete
    const std::string folder = std::move(queue_.front());
    queue_.pop_front();
    working_ = true;
    lock.unlock();
    DeleteWhole(folder);
    lock.lock();
    working_ = false;
    const bool idle = queue_.empty();
    if (idle && busyChanged_) {
      lock.unlock();
      busyChanged_();
      lock.lock();
    }
    changed_.notify_all();
  }
}
