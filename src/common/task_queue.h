#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/mutex.h"

namespace common {

/// Unbounded first-in first-out queue with a count of unfinished items:
/// every put raises it, every `task_done` lowers it, and `join` waits until
/// it is zero. Safe for any number of producers and consumers.
template <typename Task>
class TaskQueue {
 public:
  void put(Task task) EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      items_.push_back(std::move(task));
      ++unfinished_;
    }
    not_empty_.notify_one();
  }

  /// Takes the oldest item, waiting at most `timeout`; nullopt when none came.
  std::optional<Task> take(std::chrono::milliseconds timeout) EXCLUDES(mutex_) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(mutex_);
    while (!closed_ && items_.empty()) {
      if (not_empty_.wait_until(mutex_, deadline) == std::cv_status::timeout) break;
    }
    if (closed_ || items_.empty()) return std::nullopt;
    Task task = std::move(items_.front());
    items_.pop_front();
    return task;
  }

  /// Marks one taken item as finished. Throws std::logic_error when called
  /// more often than items were put.
  void task_done() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    if (unfinished_ == 0) throw std::logic_error("任务被标记完成的次数多于放入的次数");
    if (--unfinished_ == 0) all_done_.notify_all();
  }

  /// Blocks until every item ever put has been marked done.
  void join() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (unfinished_ != 0) all_done_.wait(mutex_);
  }

  /// Items put and not yet taken.
  std::size_t waiting() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return items_.size();
  }

  std::size_t unfinished() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return unfinished_;
  }

  /// Wakes every waiting taker; from now on `take` returns nullopt at once.
  void close() EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      closed_ = true;
    }
    not_empty_.notify_all();
  }

  bool closed() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return closed_;
  }

 private:
  mutable Mutex mutex_;
  std::condition_variable_any not_empty_;
  std::condition_variable_any all_done_;
  std::deque<Task> items_ GUARDED_BY(mutex_);
  std::size_t unfinished_ GUARDED_BY(mutex_) = 0;
  bool closed_ GUARDED_BY(mutex_) = false;
};

}  // namespace common
