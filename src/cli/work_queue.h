#pragma once
// The hand-over between the one thread that finds the work and writes the results in order and the
// workers that do the work: numbered items in, numbered results out, each result taken by its number.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

template <typename Work, typename Result>
class WorkQueue {
 public:
  void Put(std::size_t index, Work work) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back({index, std::move(work)});
    }
    workReady_.notify_one();
  }

  void Close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    workReady_.notify_all();
  }

  // The next item to work on; false once the queue is closed and empty.
  bool Take(std::size_t& index, Work& work) {
    std::unique_lock<std::mutex> lock(mutex_);
    workReady_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
    if (waiting_.empty()) return false;
    index = waiting_.front().first;
    work = std::move(waiting_.front().second);
    waiting_.pop_front();
    return true;
  }

  void Finish(std::size_t index, Result result) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_.emplace(index, std::move(result));
    }
    resultReady_.notify_all();
  }

  // Takes the result of item `index` when it is there already.
  bool TryTakeResult(std::size_t index, Result& result) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = finished_.find(index);
    if (found == finished_.end()) return false;
    result = std::move(found->second);
    finished_.erase(found);
    return true;
  }

  // Waits for the result of item `index` and takes it.
  Result TakeResult(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    resultReady_.wait(lock, [&] { return finished_.count(index) != 0; });
    Result result = std::move(finished_.at(index));
    finished_.erase(index);
    return result;
  }

 private:
  std::mutex mutex_;
  std::condition_variable workReady_, resultReady_;
  std::deque<std::pair<std::size_t, Work>> waiting_;
  std::map<std::size_t, Result> finished_;
  bool closed_ = false;
};
