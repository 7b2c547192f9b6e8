#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "common/json.h"

namespace state {

/// Version of the state file's layout; a file of another version is set
/// aside like an unreadable one.
inline constexpr int kStateVersion = 1;

/// What the runs so far left of one source.
struct SourceState {
  /// Start time (seconds since the epoch) of the last run in which the source
  /// completed: its "since the last run" window counts from here.
  std::optional<double> completed_run_started{};
  /// The last run that took the source did not get through it.
  bool unfinished = false;
  /// Start time of the run that left the source unfinished (resumes since
  /// then keep it): a resume reads the records changed since, and a source
  /// completed by a resume counts as completed then. Unknown in files of
  /// earlier releases.
  std::optional<double> unfinished_run_started{};
  /// Every page up to this one has its end (failed pages included).
  std::int64_t done_through = 0;
  /// The last run reached every page of the source; only failed pages are left.
  bool all_pages_read = false;
  /// Pages whose feed request failed after its retries.
  std::set<std::int64_t> failed_pages{};
  /// Of the failed pages, in how many runs each failed (absent: one).
  std::map<std::int64_t, std::int64_t> page_failures{};
  double written = 0;  // seconds since the epoch
};

/// The memory of a configuration's runs, per source keyed by the source's
/// URL as configured.
struct RunState {
  std::map<std::string, SourceState> sources;
};

common::Json state_json(const RunState& state);

/// Reads a state written by `state_json`. Throws common::Failure when the
/// value is not one (another version, a member of the wrong kind).
RunState read_state(const common::Json& value);

}  // namespace state
