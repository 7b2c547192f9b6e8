#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace common {

/// Unbounded first-in first-out queue with a count of unfinished items:
/// every put raises it, every `task_done` lowers it, and `join` waits until
/// it is zero. Safe for any number of producers and consumers.
template <typename Task>
class TaskQueue {
 public:
  void put(Task task) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      items_.push_back(std::move(task));
      ++unfinished_;
    }
    not_empty_.notify_one();
  }

  /// Takes the oldest item, waiting at most `timeout`; nullopt when none came.
  std::optional<Task> take(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!not_empty_.wait_for(lock, timeout, [this] { return closed_ || !items_.empty(); }) ||
        closed_) {
      return std::nullopt;
    }
    Task task = std::move(items_.front());
    items_.pop_front();
    return task;
  }

  /// Marks one taken item as finished. Throws std::logic_error when called
  /// more often than items were put.
  void task_done() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (unfinished_ == 0) throw std::logic_error("任务被标记完成的次数多于放入的次数");
    if (--unfinished_ == 0) all_done_.notify_all();
  }

  /// Blocks until every item ever put has been marked done.
  void join() {
    std::unique_lock<std::mutex> lock(mutex_);
    all_done_.wait(lock, [this] { return unfinished_ == 0; });
  }

  std::size_t unfinished() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return unfinished_;
  }

  /// Wakes every waiting taker; from now on `take` returns nullopt at once.
  void close() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      closed_ = true;
    }
    not_empty_.notify_all();
  }

  bool closed() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return closed_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable all_done_;
  std::deque<Task> items_;      // guarded by mutex_
  std::size_t unfinished_ = 0;  // guarded by mutex_
  bool closed_ = false;         // guarded by mutex_
};

}  // namespace common
