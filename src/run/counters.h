#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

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

/// The run's counters behind their own lock, held only for one change (and
/// the progress record of a page). Counts only grow; sums saturate rather
/// than overflow when a site reports absurd numbers. Safe for several threads.
class Counters {
 public:
  /// Adds the items a page delivered. `while_locked` receives the new total
  /// and runs before the lock is released, so records it writes never show
  /// totals that go down.
  void add_collected(std::int64_t items,
                     const std::function<void(std::int64_t total)>& while_locked = {});
  void add_filtered();
  void add_failed();
  /// One record the site accepted, with the counts its reply states.
  void add_success(std::int64_t inserted, std::int64_t updated, std::int64_t unchanged);

  Totals snapshot() const;

 private:
  mutable std::mutex mutex_;
  Totals totals_;  // guarded by mutex_
};

}  // namespace run
