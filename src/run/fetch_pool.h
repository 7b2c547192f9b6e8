#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "common/mutex.h"
#include "run/page_buffer.h"
#include "run/page_scheduler.h"

namespace run {

/// The most fetch threads a run with `workers` posting workers starts. With
/// pauses between requests, as many as the workers: each fetch thread pauses
/// between its own requests, so a source then sees no more requests per
/// pause than when every worker fetched its own pages. Without pauses, one
/// per place of the buffer at its widest, for sites whose pages take long.
std::size_t most_fetch_threads(std::size_t workers, bool pauses_between_requests);

/// The fetch threads of a run, started as the posting needs them: each
/// thread costs memory, and against a fast site one or two keep every
/// posting worker busy. Another thread, and another place in the buffer,
/// come only when a posting worker has waited and finds no page ready while
/// page tasks wait for a fetch (so never more pages of a source in flight
/// than its paging has queued), up to a cap.
///
/// Thread-safety: every operation is safe from any thread.
class FetchPool {
 public:
  /// `fetch` is one fetch thread's work, returning when the run ends.
  FetchPool(PageBuffer& buffer, const PageScheduler& scheduler, std::size_t cap,
            std::function<void()> fetch);
  /// Joins the threads; the run must have closed its scheduler.
  ~FetchPool();
  FetchPool(const FetchPool&) = delete;
  FetchPool& operator=(const FetchPool&) = delete;

  /// Starts `count` threads (never past the cap).
  void start(std::size_t count) EXCLUDES(mutex_);
  /// Told by a posting worker that waited for a page in vain: widens the
  /// buffer by a place and starts one more thread when no page is ready and a
  /// page task waits for a fetch.
  void posting_waits() EXCLUDES(mutex_);
  /// Waits for every thread to end.
  void join() EXCLUDES(mutex_);

 private:
  void start_one() REQUIRES(mutex_);

  PageBuffer& buffer_;
  const PageScheduler& scheduler_;
  const std::size_t cap_;
  const std::function<void()> fetch_;
  mutable common::Mutex mutex_;
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);
};

}  // namespace run
