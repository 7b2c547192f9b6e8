#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cms/secrets.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/mutex.h"
#include "config/settings.h"
#include "net/transport.h"
#include "report/console.h"
#include "report/counters.h"
#include "report/report.h"
#include "report/report_json.h"
#include "report/stop_reason.h"
#include "service/run_notice.h"

namespace report {

/// What the end of a run tells through, and where.
struct RunEndParts {
  const Counters& counters;
  Console& console;             // the printed report and the dry run's marker
  const cms::SecretMask& mask;  // hides the receive password in source URLs
  common::Files& files;         // the JSON report file
  net::Transport& transport;    // the notice
  common::Clock& clock;
};

/// The choices of the run that its end reports.
struct RunEndChoices {
  std::string report_json_path{};  // empty: no JSON report
  std::string state_file{};        // empty: the run keeps no state
  bool dry_run = false;            // nothing is posted
};

/// The end of a run, in one place: the report (printed, then as a JSON file
/// when one is asked for), the notice (built and judged here, sent by
/// service::send_run_notice when `notify` asks for it), the line of a run
/// the site cut short, the report of each source, and whether the run had
/// errors (the exit status of `--fail-on-errors`). Any new way a run's end
/// is told, or a new reason it counts as failed, belongs here.
///
/// The run's thread calls `began`, `resumed`, `finish` and `had_errors` in
/// that order (`began` may be left out: a run then started at time 0).
/// `finish` and `notice_now` may also come from another thread at any
/// moment after `began` (the operator's interrupt ends the run from there
/// while its workers go on), `finish` also while the run's thread finishes.
class RunEnd {
 public:
  /// `settings` (its sources, `notify` and the outage wait) outlives this.
  RunEnd(const config::Settings& settings, RunEndChoices choices, RunEndParts parts);

  /// The run started at `time` (seconds since the epoch).
  void began(double time);
  /// 0 before `began`.
  double started() const { return started_; }
  /// The sources this run resumed, with the page each went on from (0: only
  /// its failed pages were read again) and the window of its changed
  /// records. Before any worker exists.
  void resumed(std::map<std::size_t, ResumedSource> sources) EXCLUDES(mutex_);
  /// The failed pages the run gave up, per source; before `finish`.
  void given_up(std::map<std::size_t, std::vector<std::int64_t>> pages) EXCLUDES(mutex_);

  /// The run is over, `reason` being why it stopped early (kNone: it did
  /// not): prints the report with the line of an early end, logs where its
  /// state was saved, writes the JSON report, sends the notice, marks a dry
  /// run's report and logs the summary. The totals are those of the records
  /// that had their outcome by then. Only the first call ends the run: a
  /// later one waits until that end is told, and does nothing.
  void finish(StopReason reason) EXCLUDES(end_mutex_, mutex_);
  /// The notice of a run that ends now, unfinished for `reason`, without
  /// its report (a start-up that failed).
  void notice_now(StopReason reason) EXCLUDES(mutex_);

  /// After `finish`: a record failed, a source gave no page, the run was
  /// interrupted or the site cut it short, or the JSON report could not be
  /// written.
  bool had_errors() const EXCLUDES(end_mutex_, mutex_);

 private:
  RunReport report_at(double end_time, StopReason reason) const EXCLUDES(mutex_);
  std::vector<SourceReport> source_reports(
      const std::map<std::size_t, SourceFigures>& figures) const EXCLUDES(mutex_);
  std::string early_end_line(StopReason reason) const;
  /// False when the file was asked for and could not be written.
  bool write_report_file(const RunReport& report) const;
  void send_notice(const RunReport& report, StopReason reason, double elapsed_minutes) const;

  const config::Settings& settings_;
  const RunEndChoices choices_;
  const RunEndParts parts_;
  std::atomic<double> started_ = 0;
  mutable common::Mutex mutex_;
  std::map<std::size_t, ResumedSource> resumed_ GUARDED_BY(mutex_);
  std::map<std::size_t, std::vector<std::int64_t>> given_up_ GUARDED_BY(mutex_);
  // Held while the run's end is told, so that it is told once; taken
  // before `mutex_`.
  mutable common::Mutex end_mutex_;
  bool ended_ GUARDED_BY(end_mutex_) = false;
  StopReason reason_ GUARDED_BY(end_mutex_) = StopReason::kNone;
  bool report_unwritten_ GUARDED_BY(end_mutex_) = false;
};

/// The first line of a robot's message: the configuration's name and the
/// site's host, "name · host".
std::string notice_heading(const service::RunNoticeSettings& settings);

/// The robots' message of `report`: its heading, "运行未完成" when the run
/// stopped early, the totals, `early_end` when not empty, then a line per
/// source, those with failed records or no page first.
std::vector<std::string> robot_message(const service::RunNoticeSettings& settings,
                                       const RunReport& report, double elapsed_minutes,
                                       const std::string& early_end);

/// The notice of a start-up that failed with `failure`, before any run.
service::RunNoticeContent start_failure_notice(const service::RunNoticeSettings& settings,
                                               const std::string& failure);

}  // namespace report
