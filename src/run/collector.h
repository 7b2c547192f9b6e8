#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cms/secrets.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/json.h"
#include "common/mutex.h"
#include "common/random.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "net/http_session.h"
#include "net/transport.h"
#include "report/console.h"
#include "report/counters.h"
#include "report/progress_line.h"
#include "report/report_json.h"
#include "run/feed_reader.h"
#include "run/fetch_pool.h"
#include "run/importer.h"
#include "run/page_buffer.h"
#include "run/page_scheduler.h"
#include "run/record_sink.h"
#include "run/run_stop.h"
#include "run/start_services.h"
#include "service/package_install.h"
#include "source/proxy_pool.h"
#include "state/page_events.h"
#include "state/state_tracker.h"

namespace run {

/// Seams and build-time settings of a collector. The defaults are the real
/// ones; tests replace the clock, the draws, the endpoints, the output and
/// the ends of the process.
struct CollectorOptions {
  common::Clock* clock = &common::system_clock();
  /// Pauses, jitter and browser identities draw here.
  common::Random* random = &common::system_random();
  /// The run's own files (its JSON report); empty: the disk.
  common::Files* files = nullptr;
  /// Every HTTP exchange of the run goes through it: feed pages, posts, the
  /// proxy list endpoint and the maker's services (tests inject faults here).
  net::Transport* transport = &net::default_transport();
  std::string update_url;     // empty: the build setting
  std::string ad_url;         // empty: the build setting
  std::string update_pubkey;  // empty: the build setting
  /// Length of one second of the notice countdown (shorter only in test builds).
  double countdown_tick = 1;
  /// The program's own executable, resolved at start-up, and the arguments it
  /// was started with (without the program name), for the restart.
  std::string program_path;
  std::vector<std::string> arguments;
  /// Launches a program without waiting; false (with `error`) when it cannot.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                     std::string& error)>
      launch;
  /// Where the package installs the program: such a program is upgraded with
  /// apt, not by the self-update.
  service::PackageLayout package_layout;
  /// Ends the process with a status; the default flushes the output and exits.
  std::function<void(int status)> exit_process;
  /// Output for the operator (report, notices, reply messages).
  std::ostream* out = nullptr;
  /// Echo each reply's message (in a dry run, each record's line) to `out`
  /// (off: only the report goes there).
  bool echo_replies = true;
  /// Run without posting: each record is shown on `out` instead and counted
  /// as a success, new, updated and unchanged staying 0.
  bool dry_run = false;
  /// Whether the standard error stream is a terminal, where a progress line
  /// is kept below the log records; empty: isatty.
  std::function<bool()> stderr_is_terminal;
  /// Where the progress line is written; empty: the standard error stream.
  report::ProgressLine::Write progress_write;
  /// Where the run also writes its report as JSON; empty: nowhere.
  std::string report_json_path;
  /// The configuration file of the run: the state file lies beside it by
  /// default; empty: no state unless `state_file` names one.
  std::string config_path;
  /// Sources the last run left unfinished start where it stopped.
  bool resume = false;
};

/// The one object of a run. It reads the configuration once and wires the
/// run's parts: the page scheduler, the feed reader, the importer, the
/// record sink (import or dry run, chosen here), the console and the
/// counters; then it runs the workers and prints the report.
///
/// Thread-safety: `start` and `run` are called from one thread;
/// the workers share only the parts, which guard themselves.
class MacCmsCollector {
 public:
  /// A run of a configuration read before (the program sets the log
  /// threshold from it first).
  MacCmsCollector(config::Configuration configuration, CollectorOptions options);
  ~MacCmsCollector();

  /// The start-up services as switched on, then the run; a failure that
  /// escapes ends the process with status 1.
  void start();
  /// Queues the first page of every source, works through every page (read
  /// ahead by the fetch stage, posted by the configured number of workers)
  /// and prints the report.
  void run();

  /// The state file of this run; empty when the run keeps none (`state_file`
  /// set to "", or a run without a configuration file).
  const std::string& state_path() const { return state_path_; }
  /// The operator interrupted the process, which ends as soon as this
  /// returns: the run stops and its state is written one last time. Safe
  /// from another thread while the run goes on.
  void interrupted();
  /// Start-up failed after the configuration was read: the notice says so.
  void failed_to_start();

  /// The statistics counters as they stand now.
  report::Totals totals() const { return counters_.snapshot(); }
  /// After `run`: a record failed, a source gave no page, or the JSON
  /// report could not be written.
  bool run_had_errors() const;

 private:
  /// The run's report as it stands at `end_time`.
  report::RunReport run_report(double end_time) const;
  /// The report as a JSON file, when one is asked for.
  void write_report_file(const report::RunReport& report);
  /// The notice of the run's end, when one is configured.
  void send_notice(const report::RunReport& report, double elapsed_minutes);
  /// The notice of a run that ends now, before its report.
  void send_notice_now();
  /// The sources this run resumed, with where each went on.
  std::map<std::size_t, state::ResumePoint> resumed_sources() const EXCLUDES(resumed_mutex_);
  /// The report line of a run the site cut short; empty otherwise.
  std::string early_end_line() const;
  /// Every configured source with what it gave so far.
  std::vector<report::SourceReport> source_reports() const;
  /// Loads the state, sets the automatic windows, plans the resumed sources
  /// and starts tracking pages (not in a dry run).
  std::map<std::size_t, state::ResumePoint> begin_state();
  /// A source in log lines: its name, else its masked URL.
  std::string source_name(std::size_t source) const;
  report::ProgressFigures progress_figures();

  process::CategoryMapping category_mapping_;  // converted by the configuration check
  config::Settings settings_;
  CollectorOptions options_;
  cms::SecretMask secret_mask_;  // hides the receive password in every line
  report::Counters counters_;
  std::unique_ptr<report::Console> console_;
  std::unique_ptr<source::ProxyPool> proxy_pool_;
  std::unique_ptr<net::HttpSession> session_;
  std::unique_ptr<PageScheduler> scheduler_;
  std::unique_ptr<FeedReader> feeds_;
  std::unique_ptr<Importer> importer_;
  std::unique_ptr<RecordSink> sink_;
  std::unique_ptr<PageBuffer> page_buffer_;  // decoded pages between fetching and posting
  std::unique_ptr<FetchPool> fetch_pool_;    // the threads filling `page_buffer_`
  RunStop run_stop_;
  /// Empty: no state.
  std::string state_path_;
  /// With a state file, when the run posts.
  std::unique_ptr<state::StateTracker> state_tracker_;
  /// Set by `run`, before any worker exists; an interrupt may read it at
  /// any moment.
  mutable common::Mutex resumed_mutex_;
  std::map<std::size_t, state::ResumePoint> resumed_ GUARDED_BY(resumed_mutex_);
  state::PageEvents* page_events_ = nullptr;  // told of every page that ends
  /// Set by `start`, before any worker exists; an interrupt may read it at
  /// any moment.
  std::atomic<double> start_time_ = 0;
  bool report_unwritten_ = false;  // the JSON report failed; set by `run`
  double run_began_ = 0;           // set by `run`, before any worker exists
  // Posting threads of `run`; they loop until the collector goes
  // away (the program itself ends without waiting for them).
  std::vector<std::thread> workers_;
};

}  // namespace run
