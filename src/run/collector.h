#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cms/secrets.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/random.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "net/http_session.h"
#include "net/transport.h"
#include "report/console.h"
#include "report/counters.h"
#include "report/progress_line.h"
#include "report/run_end.h"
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
#include "state/state_keeper.h"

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
  /// Where an installed package keeps the state of its configurations;
  /// empty: beside each configuration.
  state::PackageFolders package_folders;
  /// Sources the last run left unfinished start where it stopped.
  bool resume = false;
};

/// The one object of a run. It takes the configuration read once and wires
/// the run's parts: the page scheduler, the fetch stage and its buffer, the
/// feed reader, the importer, the record sink (import or dry run, chosen
/// here), the console, the counters, the state (state::StateKeeper) and the
/// end of the run (report::RunEnd); then it runs the workers in their
/// rounds. What the run's end says, and whether it had errors, is RunEnd's.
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
  const std::string& state_path() const { return state_->path(); }
  /// The operator interrupted the process, which ends as soon as this
  /// returns: the run stops, its state is written one last time and its end
  /// told (report, JSON report, notice) with the records that had their
  /// outcome; `run_had_errors` is then true. Safe from another thread while
  /// the run goes on; a run that had reached its own end keeps that end.
  void interrupted();
  /// Start-up failed after the configuration was read: the notice says so.
  void failed_to_start();

  /// After `run`: a record failed, a source gave no page, the run was
  /// interrupted, the site cut the
  /// run short, or the JSON report could not be written (report::RunEnd
  /// decides).
  bool run_had_errors() const { return end_->had_errors(); }

 private:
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
  std::unique_ptr<state::StateKeeper> state_;  // the state file, read and kept
  std::unique_ptr<report::RunEnd> end_;        // the report, the notice, the exit status
  // Posting threads of `run`; they loop until the collector goes
  // away (the program itself ends without waiting for them).
  std::vector<std::thread> workers_;
};

}  // namespace run
