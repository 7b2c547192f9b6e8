#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "common/json.h"

namespace common {

/// Unbounded first-in first-out queue with a count of unfinished items:
/// every put raises it, every `task_done` lowers it, and `join` waits until
/// it is zero. Safe for any number of producers and consumers.
class TaskQueue {
 public:
  void put(Json task);

  /// Takes the oldest item, waiting at most `timeout`; nullopt when none came.
  std::optional<Json> take(std::chrono::milliseconds timeout);

  /// Marks one taken item as finished. Throws std::logic_error when called
  /// more often than items were put.
  void task_done();

  /// Blocks until every item ever put has been marked done.
  void join();

  std::size_t unfinished() const;

  /// Wakes every waiting taker; from now on `take` returns nullopt at once.
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable all_done_;
  std::deque<Json> items_;      // guarded by mutex_
  std::size_t unfinished_ = 0;  // guarded by mutex_
  bool closed_ = false;         // guarded by mutex_
};

}  // namespace common
