#pragma once

#include <atomic>

#include "report/stop_reason.h"

namespace run {

/// The run's one "stop now" signal: set by whoever decides the run cannot go
/// on (the operator's interrupt, a site that stayed down), read by every
/// stage before it fetches a page or starts a record. Records already in
/// flight finish; what was not started is not counted. The first reason
/// given wins.
///
/// Thread-safety: safe from any thread, including a signal-waiting one.
class RunStop {
 public:
  /// Stops the run for `reason`; later calls keep the first reason.
  void stop(report::StopReason reason) {
    report::StopReason none = report::StopReason::kNone;
    reason_.compare_exchange_strong(none, reason);
  }
  bool stopped() const { return reason_.load() != report::StopReason::kNone; }
  report::StopReason reason() const { return reason_.load(); }

 private:
  std::atomic<report::StopReason> reason_{report::StopReason::kNone};
};

}  // namespace run
