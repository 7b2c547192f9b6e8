#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "run/collector.h"

namespace app {

/// What the operator chose for the run on the command line, beyond the
/// configuration file and the log level.
struct RunChoices {
  std::string report_json_path;  // empty: no JSON report
  bool fail_on_errors = false;
  bool quiet = false;
  bool check = false;                // `check` or --check: check the setup instead of running
  bool dry_run = false;              // run without posting, each record shown instead
  bool resume = false;               // unfinished sources start where the last run stopped
  double wait_lock = 0;              // seconds to wait for another run of the same state file
  std::vector<std::string> sources;  // run only these (names or URLs); empty: all
};

/// Exit status of a run that found another run of its state file going on.
inline constexpr int kRunLockedStatus = 4;
/// Exit status when `--source` names no configured source.
inline constexpr int kUnknownSourceStatus = 2;

/// Exit status of a run that ended normally when a record failed or a
/// source gave no page, with `--fail-on-errors`.
inline constexpr int kRunHadErrorsStatus = 3;
/// Exit status, with `--fail-on-errors`, of a run that could not start: the
/// configuration unreadable or invalid, no source, the state unusable.
inline constexpr int kStartFailedStatus = 5;

/// Registers --report-json, --fail-on-errors, -q/--quiet, --dry-run,
/// --resume, --wait-lock, --source, and the `check` command (also as --check).
void add_run_options(CLI::App& parser, RunChoices& choices);

/// Carries the choices into the collector's options.
void apply_run_choices(const RunChoices& choices, run::CollectorOptions& options);

/// The exit status after a run that returned normally.
int run_exit_status(const RunChoices& choices, bool run_had_errors);

/// The exit status of a start-up that failed, `usual` being its status
/// without `--fail-on-errors`: kStartFailedStatus with it. `check` keeps
/// its own statuses whatever the options.
int start_failed_status(const RunChoices& choices, int usual);

}  // namespace app
