#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/mutex.h"
#include "run/page_context.h"

namespace run {

/// The seven statistics counters of a run.
struct Totals {
  std::int64_t collected = 0;
  std::int64_t success = 0;
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
  std::int64_t no_update = 0;
  std::int64_t filtered = 0;
  std::int64_t failed = 0;
};

/// What one source entry of `collect_urls` gave in a run.
struct SourceFigures {
  std::int64_t pages = 0;         // pages requested
  std::int64_t pages_failed = 0;  // pages that delivered no list
  Totals totals;
  double seconds = 0;  // time the workers spent on its pages
};

/// A record that failed, named for the operator.
struct FailedRecord {
  std::string title;
  std::size_t source = 0;  // index of its source entry
  std::string page_url;
  std::string reason;
};

/// The failed records a run keeps for its report, and how many it left out.
struct FailedRecords {
  static constexpr std::size_t kKept = 1000;
  std::vector<FailedRecord> kept;
  std::int64_t left_out = 0;
};

/// The run's counters behind their own lock, held only for one change (and
/// the progress record of a page). Every count of a record is also added to
/// the source of its page. Counts only grow; sums saturate rather than
/// overflow when a site reports absurd numbers. Safe for several threads.
class Counters {
 public:
  /// Adds the items a page delivered. `while_locked` receives the new total
  /// and runs before the lock is released, so records it writes never show
  /// totals that go down.
  void add_collected(const PageContext& page, std::int64_t items,
                     const std::function<void(std::int64_t total)>& while_locked = {})
      EXCLUDES(mutex_);
  void add_filtered(const PageContext& page) EXCLUDES(mutex_);
  /// One record that failed, with its posted title and why it failed.
  void add_failed(const PageContext& page, const std::string& title, const std::string& reason)
      EXCLUDES(mutex_);
  /// One record the site accepted, with the counts its reply states.
  void add_success(const PageContext& page, std::int64_t inserted, std::int64_t updated,
                   std::int64_t unchanged) EXCLUDES(mutex_);
  /// One page of `source` handled, in `seconds`; `delivered` when it gave a list.
  void add_page(std::size_t source, bool delivered, double seconds) EXCLUDES(mutex_);

  Totals snapshot() const EXCLUDES(mutex_);
  /// Figures per source entry index; sources without a page are absent.
  std::map<std::size_t, SourceFigures> sources() const EXCLUDES(mutex_);
  FailedRecords failed_records() const EXCLUDES(mutex_);

 private:
  mutable common::Mutex mutex_;
  Totals totals_ GUARDED_BY(mutex_);
  std::map<std::size_t, SourceFigures> sources_ GUARDED_BY(mutex_);
  FailedRecords failed_ GUARDED_BY(mutex_);
};

}  // namespace run
