#pragma once
// The window's one worker thread. A job body runs on it; the interface thread never blocks on it while
// it runs, because the worker itself waits on the interface thread for every call it makes on a widget.

#include <atomic>
#include <functional>
#include <thread>

class JobRunner {
 public:
  JobRunner() = default;
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;
  ~JobRunner();

  // Starts `body` on the worker; false (and nothing started) while an earlier body still runs.
  bool Start(std::function<void()> body);
  bool Running() const { return running_.load(); }
  // Serves the interface thread's events until the worker has ended, then joins it.
  void WaitServingEvents();

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
};
