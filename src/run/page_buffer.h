#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <optional>

#include "common/mutex.h"
#include "run/fetched_page.h"

namespace run {

/// Decoded pages a run holds for each posting worker: with the pages being
/// fetched, at most this many per worker exist at a time.
inline constexpr std::size_t kPagesPerWorker = 4;
/// The places a run starts with: a page per worker and one more, so that a
/// worker that ends its page finds the next one ready where pages come fast.
/// Where pages take long, the run widens the buffer towards
/// kPagesPerWorker places per worker for the requests in flight; against a
/// fast site those places would only hold decoded pages that cost memory.
inline std::size_t first_places_for(std::size_t workers) { return workers + 1; }

/// The bounded hand-over between the fetch stage and the posting workers.
/// A fetch reserves a place before it requests its page, so pages being
/// fetched and pages waiting to be posted together never exceed the
/// places; a page leaves the buffer, and frees its place, when a posting
/// worker takes it. Pages are taken in the order they were read.
///
/// Thread-safety: every operation is safe from any thread.
class PageBuffer {
 public:
  /// Starts with `places`, which `widen` may take up to `most_places`.
  PageBuffer(std::size_t places, std::size_t most_places);

  /// Waits at most `timeout` for a free place and holds it; false when none
  /// came or the buffer is closed.
  bool reserve(std::chrono::milliseconds timeout) EXCLUDES(mutex_);
  /// Gives back a reserved place that brought no page.
  void release() EXCLUDES(mutex_);
  /// Puts a page into a reserved place.
  void put(FetchedPage page) EXCLUDES(mutex_);
  /// The oldest page, waiting at most `timeout`; nullopt when none came or
  /// the buffer is closed.
  std::optional<FetchedPage> take(std::chrono::milliseconds timeout) EXCLUDES(mutex_);
  /// Adds a place unless the buffer has its most places already.
  void widen() EXCLUDES(mutex_);
  /// Wakes every waiting caller; from now on nothing is reserved or taken.
  void close() EXCLUDES(mutex_);

  /// Pages ready for a posting worker now.
  std::size_t ready() const EXCLUDES(mutex_);

 private:
  bool place_free() const REQUIRES(mutex_);

  const std::size_t most_places_;
  mutable common::Mutex mutex_;
  std::condition_variable_any place_freed_;
  std::condition_variable_any page_put_;
  std::size_t places_ GUARDED_BY(mutex_);
  std::deque<FetchedPage> pages_ GUARDED_BY(mutex_);
  std::size_t reserved_ GUARDED_BY(mutex_) = 0;  // places whose page is being fetched
  bool closed_ GUARDED_BY(mutex_) = false;
};

}  // namespace run
