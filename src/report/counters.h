#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/mutex.h"
#include "source/page_context.h"

namespace report {

/// The seven statistics counters of a run, and two that say how to read
/// them when the site's replies went missing. `collected` is always
/// `filtered + success + failed`.
struct Totals {
  std::int64_t collected = 0;
  std::int64_t success = 0;
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
  std::int64_t no_update = 0;
  std::int64_t filtered = 0;
  std::int64_t failed = 0;
  /// Successes whose first post got no reply and whose repeat the site
  /// answered "无需更新": most likely stored by the first post, so counted
  /// under "无需更新" although new to the site.
  std::int64_t resent = 0;
  /// Failures whose posts were all sent but never answered: the site may
  /// have stored them.
  std::int64_t unconfirmed = 0;
};

/// What one source entry of `collect_urls` gave in a run.
struct SourceFigures {
  std::int64_t pages = 0;         // pages requested
  std::int64_t pages_failed = 0;  // pages that delivered no list
  std::int64_t pages_empty = 0;   // pages that delivered an empty list (not failed)
  Totals totals;
  double seconds = 0;  // wall time from its first page request to its last outcome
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
  /// The unconfirmed ones among all failed records (up to kKept), for the
  /// operator to look up on the site; their reason is left empty.
  std::vector<FailedRecord> unconfirmed;
};

/// Every count of a run at one moment.
struct CountedRun {
  Totals totals;
  std::map<std::size_t, SourceFigures> sources;  // sources without a page are absent
  FailedRecords failed;
};

/// The run's counters behind their own lock, held only for one change (and
/// the progress record of a page). Every count of a record is also added to
/// the source of its page. Counts only grow; sums saturate rather than
/// overflow when a site reports absurd numbers. Safe for several threads.
class Counters {
 public:
  /// `clock` stamps each source's first page request and last outcome.
  explicit Counters(common::Clock& clock = common::system_clock()) : clock_(clock) {}

  /// The items a page delivered were read. `while_locked` receives the
  /// number of items read so far in the run and runs before the lock is
  /// released, so records it writes never show a number that goes down.
  /// Items read are counted collected one by one, at their outcome.
  void add_read(std::int64_t items, const std::function<void(std::int64_t read)>& while_locked = {})
      EXCLUDES(mutex_);
  /// Each outcome (a refusal, a failure, a success) counts its record
  /// collected too: the totals add up whenever they are read, also while
  /// records are being posted, and a record the run stopped before posting
  /// is not counted at all.
  void add_filtered(const source::PageContext& page) EXCLUDES(mutex_);
  /// One record that failed, with its posted title and why it failed;
  /// `unconfirmed` when its posts were sent and never answered.
  void add_failed(const source::PageContext& page, const std::string& title,
                  const std::string& reason, bool unconfirmed = false) EXCLUDES(mutex_);
  /// One record the site accepted, with the counts its reply states;
  /// `resent` when that reply answered a repeat of an unanswered post.
  void add_success(const source::PageContext& page, std::int64_t inserted, std::int64_t updated,
                   std::int64_t unchanged, bool resent = false) EXCLUDES(mutex_);
  /// One page of `source` handled, requested at `requested` (clock time);
  /// `delivered` when it gave a list.
  void add_page(std::size_t source, bool delivered, double requested) EXCLUDES(mutex_);
  /// One page of `source` handled that delivered an empty list, requested
  /// at `requested`.
  void add_empty_page(std::size_t source, double requested) EXCLUDES(mutex_);

  Totals snapshot() const EXCLUDES(mutex_);
  /// Figures per source entry index; sources without a page are absent.
  std::map<std::size_t, SourceFigures> sources() const EXCLUDES(mutex_);
  /// The totals, the sources' figures and the failed records together, as
  /// they stood at one moment (while records are still being counted).
  CountedRun counted() const EXCLUDES(mutex_);

 private:
  // The source of a count had an outcome just now.
  SourceFigures& touched(std::size_t source) REQUIRES(mutex_);
  // One more page of `source`, requested at `requested`.
  SourceFigures& one_more_page(std::size_t source, double requested) REQUIRES(mutex_);

  common::Clock& clock_;
  mutable common::Mutex mutex_;
  Totals totals_ GUARDED_BY(mutex_);
  std::int64_t read_ GUARDED_BY(mutex_) = 0;  // items read, outcome or not
  std::map<std::size_t, SourceFigures> sources_ GUARDED_BY(mutex_);
  // When each source's first page was requested.
  std::map<std::size_t, double> first_requests_ GUARDED_BY(mutex_);
  FailedRecords failed_ GUARDED_BY(mutex_);
};

}  // namespace report
