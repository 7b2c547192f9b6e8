#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cms/receive_client.h"
#include "cms/secrets.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/task_queue.h"
#include "net/http.h"
#include "net/transport.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"
#include "run/collect_task.h"
#include "run/counters.h"
#include "run/post_retry.h"
#include "run/progress_line.h"
#include "run/report.h"
#include "run/settings.h"
#include "run/site_outage.h"
#include "run/title_gate.h"
#include "service/package_install.h"
#include "source/proxy_pool.h"
#include "source/source_entry.h"

namespace run {

/// Seams and build-time settings of a collector. The defaults are the real
/// ones; tests replace the clock, the endpoints, the output and the ends of
/// the process.
struct CollectorOptions {
  common::Clock* clock = &common::system_clock();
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
  ProgressLine::Write progress_write;
  /// Where the run also writes its report as JSON; empty: nowhere.
  std::string report_json_path;
};

/// The one object of a run: configuration, statistics counters, task queue,
/// proxy pool and shared HTTP session; every stage of the pipeline is one of
/// its operations, thin wrappers over the areas' functions.
///
/// Thread-safety: the configuration, its settings and the category mapping
/// are written only during construction and read without a lock afterwards;
/// the counters, the queue, the session and the proxy pool guard themselves.
class MacCmsCollector {
 public:
  /// Checks and normalises the document; throws on the malformed values
  /// that start-up refuses.
  explicit MacCmsCollector(common::Json config_document, CollectorOptions options = {});
  ~MacCmsCollector();

  // Run.
  void start();
  void run();
  /// Checks the setup without posting a record: the first page of every
  /// source, the category mapping of the names seen there, and the receive
  /// API. Prints what it found; returns 0 when everything answered, else 1.
  int check();

  // Feeds.
  common::Json collect_data(const std::string& url, const common::Json& remark);
  void _handle_pagination(const std::string& url, const common::Json& data,
                          const common::Json& remark, const common::Json& hours,
                          const common::Json& max_pages = common::Json());

  // Items.
  bool _validate_item(common::Json& item);
  std::string _apply_title_replacements(const std::string& title);
  std::optional<std::int64_t> _map_category(const common::Json& item);
  std::optional<std::int64_t> get_category_id(const std::string& key);
  /// Prepares the items; with `on_failure`, an item that fails is reported
  /// there and the others are still prepared.
  common::Json& _process_collected_data(common::Json& data_list, const common::Json& remark,
                                        const process::ItemFailure& on_failure = {});

  // Import.
  void import_to_maccms(common::Json& data_list);

  // Start-up services.
  void check_version_and_update();
  int _compare_versions(const std::string& a, const std::string& b);
  common::Json _merge_configs(common::Json current, const common::Json& incoming);
  void _copy_files(const std::string& source_dir, const std::string& target_dir);
  bool fetch_and_show_ad();

  /// The statistics counters as they stand now.
  Totals totals() const { return counters_.snapshot(); }
  /// After `run`: a record failed, a source gave no page, or the JSON
  /// report could not be written.
  bool run_had_errors() const;
  /// The run's queue of pages: the run loop and pagination put, workers take.
  common::TaskQueue<CollectTask>& tasks() { return task_queue_; }

 private:
  void worker();
  /// _validate_item's decision with the reason for a refusal.
  process::Verdict judge_item(common::Json& item);
  bool _download_and_update(const std::string& download_url);
  std::string _get_random_ua();
  std::string _get_base_url(const std::string& url);
  /// Writes one line (or raw text) to the operator's output, whole.
  void print_line(const std::string& line);
  void print_raw(const std::string& text);
  void queue_page(const std::string& page_url, const common::Json& number, std::int64_t page_count,
                  const common::Json& remark, const common::Json& hours);
  /// Records a URL queued in this run; false when it was queued before.
  /// `ahead` marks a page queued before the page that precedes it was read.
  bool remember_queued_url(const std::string& url, bool ahead = false);
  /// Whether the URL was queued ahead of its turn (and so is no repeat).
  bool queued_ahead(const std::string& url);
  /// The page limit of the source a page URL belongs to, if any.
  std::optional<std::int64_t> page_limit(const common::Json& entry_limit) const;
  void end_process(int status);
  bool receive_api_answers();
  /// The GET of a feed page, through the source's proxy choice.
  net::Request feed_request(const std::string& url, const source::SourceSettings& settings);
  /// The collection handling of one task.
  void handle_task(const CollectTask& task);
  /// True when the page delivered a list.
  bool collect_task(const std::string& url, const CollectTask& task);
  /// The per-source lines and the JSON report, after the statistics report.
  void finish_report(const Totals& totals, double end_time);
  /// Every configured source with what it gave so far.
  std::vector<SourceReport> source_reports() const;
  void pause_between_requests();
  void prepare_each(common::Json& items, const common::Json& remark);
  enum class ItemEnd { kSuccess, kFailure };
  /// Posts one record and counts the reply; a failure it throws is the
  /// record's general failure, counted by the caller.
  ItemEnd import_item(common::Json& item, std::size_t position, std::size_t count,
                      const std::string& title_text);
  void pause_after_reply(std::size_t position, const std::string& title_text);
  /// Sends a post, again while the site cannot have stored it or a repeat
  /// is harmless, and waits while the site is down.
  net::Response post_record(const cms::ReceivePost& post, const std::string& title_text);
  /// " [来源: …]" naming the source of the calling thread's page (its remark,
  /// else its masked URL); empty outside a page. Failure lines about one
  /// record end with it.
  std::string source_naming() const;
  /// " - 《title》" and the source naming.
  std::string record_naming(const std::string& title) const;
  /// The dry run's stand-in for the import: one line per record, counted as
  /// a success.
  void show_dry_run(const common::Json& records);
  /// The dry run's line for an item validation refused.
  void show_refusal(const process::Verdict& verdict);
  /// Prints a dry-run line (unless quiet), its source named.
  void print_dry_run_line(const std::string& line);
  ProgressFigures progress_figures();
  /// Renews the progress line, when one is shown.
  void show_progress();

  common::Json config_;
  Settings settings_;
  std::optional<cms::SecretMask> secret_mask_;  // hides the receive password in every line
  common::Json category_mapping_;
  CollectorOptions options_;
  Counters counters_;
  common::TaskQueue<CollectTask> task_queue_;
  std::unique_ptr<source::ProxyPool> proxy_pool_;
  std::unique_ptr<net::HttpSession> session_;
  double start_time_ = 0;          // set by `start`, before any worker exists
  bool report_unwritten_ = false;  // the JSON report failed; set by `run`
  double run_began_ = 0;           // set by `run`, before any worker exists
  // Set by `run`, before any worker exists, when standard error is a terminal.
  std::unique_ptr<ProgressLine> progress_;

  std::mutex out_mutex_;  // serialises writes to the operator's output
  std::mutex queued_mutex_;
  // URL → whether it was queued ahead of its turn; guarded by queued_mutex_
  std::unordered_map<std::string, bool> queued_urls_;
  std::int64_t pages_ahead_ = 1;  // pages in flight per source: the number of workers
  TitleGate title_gate_;
  PostRetryPolicy retry_policy_;
  std::unique_ptr<SiteOutage> site_outage_;
  // Worker threads of `run`; they loop until the collector goes away (the
  // program itself ends without waiting for them).
  std::vector<std::thread> workers_;
};

}  // namespace run
