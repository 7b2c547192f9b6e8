#pragma once

#include <string>
#include <vector>

#include "common/json.h"
#include "report/counters.h"
#include "report/report.h"

namespace report {

/// Version of the JSON report's layout; raised when a field changes meaning
/// or goes away (new fields keep it).
inline constexpr int kReportSchemaVersion = 1;

/// Everything the JSON report of a run holds.
struct RunReport {
  double started = 0;   // seconds since the epoch
  double finished = 0;  // seconds since the epoch
  Totals totals;
  std::vector<SourceReport> sources;  // every configured source, URLs masked
  FailedRecords failed;
  bool dry_run = false;    // nothing was posted; successes are records that would have been
  std::string state_file;  // empty: the run kept no state
  bool resumed = false;    // a source went on where the last run stopped
  bool stopped = false;    // the run ended before its pages did
};

/// Time as "2026-12-17T08:30:05Z" (UTC, whole seconds).
std::string utc_timestamp(double seconds_since_epoch);

/// The JSON report of a run (layout documented in the README).
common::Json report_json(const RunReport& report);

}  // namespace report
