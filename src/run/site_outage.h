#pragma once

#include <atomic>
#include <functional>

#include "common/clock.h"
#include "common/mutex.h"

namespace run {

/// Holds the posts of every worker while the target site is down, so that a
/// restart of the site's web server costs a wait instead of the records
/// posted meanwhile. Posts report what became of them; after
/// `failures_to_pause` outcomes in a row without a usable reply, across all
/// workers, the site counts as down, and the next post to ask waits: it
/// probes the site every `probe_interval` seconds, while the other posts
/// wait for its verdict (one probe in flight, no post sent). The site is
/// given up when its posts have had no usable reply for `longest_wait`
/// seconds, counted from the sending of the first of them (however slowly
/// those failures came, and even when the probes were answered), and stays
/// given up for the run.
/// Safe for several threads.
class SiteOutage {
 public:
  /// `probe` sends one cheap request and tells whether the site answered.
  SiteOutage(double longest_wait, common::Clock& clock, std::function<bool()> probe,
             int failures_to_pause = 5, double probe_interval = 5);

  void record_reachable();
  /// A post sent at `sent_at` (clock time) got no usable reply.
  void record_unreachable(double sent_at);

  /// Waits while the site counts as down. True when the post should go on
  /// (the site was not down, or answered again); false when the site is
  /// given up, this time or an earlier time.
  bool wait_until_reachable();

 private:
  const double longest_wait_;
  common::Clock& clock_;
  const std::function<bool()> probe_;
  const int failures_to_pause_;
  const double probe_interval_;

  void give_up() REQUIRES(state_mutex_);
  // Sets `clear_` from the state just changed.
  void settle() REQUIRES(state_mutex_);

  common::Mutex state_mutex_;
  int failures_in_a_row_ GUARDED_BY(state_mutex_) = 0;
  bool down_ GUARDED_BY(state_mutex_) = false;
  bool gave_up_ GUARDED_BY(state_mutex_) = false;
  // Posts have had no usable reply since the sending of the first of them;
  // an answered probe does not end this, only a post's usable reply does.
  bool failing_ GUARDED_BY(state_mutex_) = false;
  double failing_since_ GUARDED_BY(state_mutex_) = 0;
  // One post probes at a time; the others block here until it knows.
  common::Mutex probe_mutex_;
  // No post failing, the site neither down nor given up: then a post's
  // usable reply changes nothing and no post waits, and every post of every
  // worker asks, so those two questions are answered without the lock.
  std::atomic<bool> clear_{true};
};

}  // namespace run
