#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
  std::optional<std::size_t> source;  // index of its source entry, when known
  std::string page_url;
  std::string reason;
};

/// The failed records a run keeps for its report, and how many it left out.
struct FailedRecords {
  static constexpr std::size_t kKept = 1000;
  std::vector<FailedRecord> kept;
  std::int64_t left_out = 0;
};

/// The feed page the calling thread handles now. While it lives, every
/// count the thread makes is also added to the page's source, and failed
/// records name the page. Worker threads open one per task, so the counting
/// sites need not carry the task along.
class CurrentPage {
 public:
  CurrentPage(std::size_t source, std::string page_url);
  ~CurrentPage();
  CurrentPage(const CurrentPage&) = delete;
  CurrentPage& operator=(const CurrentPage&) = delete;

  /// The source of the calling thread's page, if it handles one.
  static std::optional<std::size_t> source();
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
  /// One record that failed, with its posted title and why it failed.
  void add_failed(const std::string& title, const std::string& reason);
  /// One record the site accepted, with the counts its reply states.
  void add_success(std::int64_t inserted, std::int64_t updated, std::int64_t unchanged);
  /// One page of `source` handled, in `seconds`; `delivered` when it gave a list.
  void add_page(std::size_t source, bool delivered, double seconds);

  Totals snapshot() const;
  /// Figures per source entry index; sources without a page are absent.
  std::map<std::size_t, SourceFigures> sources() const;
  FailedRecords failed_records() const;

 private:
  SourceFigures* current_source();  // needs mutex_

  mutable std::mutex mutex_;
  Totals totals_;                                 // guarded by mutex_
  std::map<std::size_t, SourceFigures> sources_;  // guarded by mutex_
  FailedRecords failed_;                          // guarded by mutex_
};

}  // namespace run
