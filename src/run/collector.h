#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/clock.h"
#include "common/json.h"
#include "common/task_queue.h"
#include "net/http.h"
#include "source/proxy_pool.h"

namespace run {

/// Seams and build-time settings of a collector. The defaults are the real
/// ones; tests replace the clock, the endpoints, the output and the ends of
/// the process.
struct CollectorOptions {
  common::Clock* clock = &common::system_clock();
  std::string update_url;     // empty: the build setting
  std::string ad_url;         // empty: the build setting
  std::string update_pubkey;  // empty: the build setting
  /// The program's own executable, resolved at start-up, and the arguments it
  /// was started with (without the program name), for the restart.
  std::string program_path;
  std::vector<std::string> arguments;
  /// Launches a program without waiting; false (with `error`) when it cannot.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                     std::string& error)>
      launch;
  /// Ends the process with a status; the default flushes the output and exits.
  std::function<void(int status)> exit_process;
  /// Output for the operator (report, notices, reply messages).
  std::ostream* out = nullptr;
  /// Turn the terminal's interrupt into "用户中断程序" and status 0 while `start` runs.
  bool watch_interrupts = true;
};

/// The one object of a run: configuration document, statistics counters and
/// their lock, task queue, proxy pool and shared HTTP session; every stage of
/// the pipeline is one of its operations.
///
/// Thread-safety: `config` and `category_mapping` are written only during
/// construction and read without a lock afterwards; the counters change only
/// while `lock` is held; `task_queue`, `session` and `proxy_pool` are safe
/// for several threads.
class MacCmsCollector {
 public:
  static constexpr const char* CURRENT_VERSION = "1.0.0";

  /// Checks and normalises the document; throws on the malformed values
  /// that start-up refuses.
  explicit MacCmsCollector(common::Json config_document, CollectorOptions options = {});
  ~MacCmsCollector();

  // Run.
  void start();
  void run();
  void worker();

  // Configuration check.
  bool _validate_config();

  // Feeds.
  common::Json collect_data(const std::string& url, const common::Json& remark);
  void _handle_pagination(const std::string& url, const common::Json& data,
                          const common::Json& remark, const common::Json& hours,
                          const common::Json& use_proxy);
  std::string _get_random_ua();
  std::string _get_base_url(const std::string& url);

  // Items.
  bool _validate_item(common::Json& item);
  std::string _apply_title_replacements(const std::string& title);
  std::optional<std::int64_t> _map_category(const common::Json& item);
  std::optional<std::int64_t> get_category_id(const std::string& key);
  common::Json& _process_collected_data(common::Json& data_list, const common::Json& remark);

  // Import.
  void import_to_maccms(common::Json& data_list);

  // Start-up services.
  void check_version_and_update();
  int _compare_versions(const std::string& a, const std::string& b);
  bool _download_and_update(const std::string& download_url);
  common::Json _merge_configs(common::Json current, const common::Json& incoming);
  void _copy_files(const std::string& source_dir, const std::string& target_dir);
  bool fetch_and_show_ad();

  /// Writes one line (or raw text) to the operator's output, whole.
  void print_line(const std::string& line);
  void print_raw(const std::string& text);

  // State (see the class comment for who guards what).
  common::Json config;
  common::Json category_mapping;

  std::mutex lock;
  std::int64_t total_collected = 0;
  std::int64_t total_success = 0;
  std::int64_t total_inserted = 0;
  std::int64_t total_updated = 0;
  std::int64_t total_no_update = 0;
  std::int64_t total_filtered = 0;
  std::int64_t total_failed = 0;

  common::TaskQueue task_queue;
  bool use_proxy = false;
  std::unique_ptr<source::ProxyPool> proxy_pool;
  std::unique_ptr<net::HttpSession> session;
  double start_time = 0;

  CollectorOptions options;

 private:
  friend class CollectorTestPeer;

  /// Records a URL queued in this run; false when it was queued before.
  bool remember_queued_url(const std::string& url);
  /// Serialises receive-API posts of the same title (picked by its hash).
  std::mutex& title_lock(const std::string& title);
  void end_process(int status);
  /// One task taken from the queue, and the collection handling of one page.
  void handle_task(const common::Json& task);
  void collect_task(const std::string& url, const common::Json& data);

  std::mutex out_mutex_;
  std::mutex queued_mutex_;
  std::unordered_set<std::string> queued_urls_;  // guarded by queued_mutex_
  std::array<std::mutex, 64> title_locks_;
  // Worker threads of `run`; they loop until the collector goes away (the
  // program itself ends without waiting for them).
  std::vector<std::thread> workers_;
};

}  // namespace run
