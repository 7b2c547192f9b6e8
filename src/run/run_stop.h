#pragma once

#include <atomic>

namespace run {

/// Why a run stopped taking new pages and new records before its sources
/// were done. The first reason given wins.
enum class StopReason { kNone, kInterrupted, kSiteDown };

/// The run's one "stop now" signal: set by whoever decides the run cannot go
/// on (the operator's interrupt, a site that stayed down), read by every
/// stage before it fetches a page or starts a record. Records already in
/// flight finish; what was not started is not counted.
///
/// Thread-safety: safe from any thread, including a signal-waiting one.
class RunStop {
 public:
  /// Stops the run for `reason`; later calls keep the first reason.
  void stop(StopReason reason) {
    StopReason none = StopReason::kNone;
    reason_.compare_exchange_strong(none, reason);
  }
  bool stopped() const { return reason_.load() != StopReason::kNone; }
  StopReason reason() const { return reason_.load(); }

 private:
  std::atomic<StopReason> reason_{StopReason::kNone};
};

}  // namespace run
