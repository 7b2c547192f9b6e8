#include "run/collector.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

#include "cms/receive_client.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "run/config_check.h"
#include "run/dry_run.h"
#include "run/report.h"
#include "service/build_settings.h"

namespace run {

using common::Json;

namespace {

const net::Headers& shared_session_headers() {
  static const net::Headers headers{
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/91.0.4472.124 Safari/537.36"},
      {"Accept", "application/json, text/plain, */*"},
      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"},
      {"Connection", "keep-alive"},
  };
  return headers;
}

}  // namespace

MacCmsCollector::MacCmsCollector(Json config_document, CollectorOptions collector_options)
    : config_(config_document.is_null() ? Json::object() : std::move(config_document)),
      options_(std::move(collector_options)) {
  if (!options_.out) options_.out = &std::cout;
  if (options_.update_url.empty()) options_.update_url = service::default_update_url();
  if (options_.ad_url.empty()) options_.ad_url = service::default_ad_url();
  if (options_.update_pubkey.empty()) options_.update_pubkey = service::default_update_pubkey();
  if (!options_.exit_process) {
    std::ostream* out = options_.out;
    options_.exit_process = [out](int status) {
      out->flush();
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(status);
    };
  }
  if (!options_.stderr_is_terminal) {
    options_.stderr_is_terminal = [] { return ::isatty(STDERR_FILENO) == 1; };
  }
  if (!options_.progress_write) options_.progress_write = write_stderr;
  if (!config_.is_object())
    throw common::Fatal(common::FailureKind::kForm, "配置文件的内容应为JSON对象");

  validate_config(config_, category_mapping_);
  settings_ = read_settings(config_);
  secret_mask_.emplace(settings_.api_key, settings_.form_double_encode);
  common::Logger::instance().set_threshold(settings_.log_level);

  if (settings_.preparation.name_mapping && !category_mapping_.empty()) {
    common::log_debug("分类映射规则详情: " + category_mapping_.text());
  } else if (settings_.preparation.name_mapping) {
    common::log_warning("已启用分类名称映射，但映射规则为空或格式不正确");
  } else {
    common::log_info("分类名称映射功能已禁用");
  }

  proxy_pool_ = std::make_unique<source::ProxyPool>(settings_.proxy_pool.get(), *options_.clock,
                                                    *options_.transport);
  session_ = std::make_unique<net::HttpSession>(*options_.transport, shared_session_headers(),
                                                net::RetryPolicy{}, *options_.clock);
  // Each source keeps about one page per worker in flight.
  pages_ahead_ = settings_.threads.value_or(1);
  retry_policy_.retries = settings_.post_retries;
  site_outage_ = std::make_unique<SiteOutage>(settings_.site_outage_wait, *options_.clock,
                                              [this] { return receive_api_answers(); });
  common::log_debug("采集器初始化完成");
}

MacCmsCollector::~MacCmsCollector() {
  task_queue_.close();
  for (auto& thread : workers_) thread.join();
}

void MacCmsCollector::end_process(int status) { options_.exit_process(status); }

void MacCmsCollector::print_line(const std::string& line) { print_raw(line + "\n"); }

void MacCmsCollector::print_raw(const std::string& text) {
  std::lock_guard<std::mutex> guard(out_mutex_);
  // Both streams may be the same terminal: the progress line makes way.
  common::Logger::instance().beside_status([&] {
    *options_.out << text;
    options_.out->flush();
  });
  if (!*options_.out) {
    // Nobody reads the report any more (a closed pipe, a full disk): the
    // run cannot tell its outcome, so it ends as failed.
    common::log_error("程序异常: 标准输出无法写入");
    end_process(1);
  }
}

bool MacCmsCollector::remember_queued_url(const std::string& url, bool ahead) {
  std::lock_guard<std::mutex> guard(queued_mutex_);
  return queued_urls_.emplace(url, ahead).second;
}

bool MacCmsCollector::queued_ahead(const std::string& url) {
  std::lock_guard<std::mutex> guard(queued_mutex_);
  auto it = queued_urls_.find(url);
  return it != queued_urls_.end() && it->second;
}

std::optional<std::int64_t> MacCmsCollector::page_limit(const Json& entry_limit) const {
  if (common::is_set(entry_limit)) {
    auto pages = common::to_integer(entry_limit);
    if (pages && *pages > 0) return pages;
  }
  return settings_.max_pages;
}

// The receive API answers a post without the password with a refusal of
// its own, which proves the site is up without touching any record.
bool MacCmsCollector::receive_api_answers() {
  if (settings_.maccms_url.empty()) return false;
  cms::ReceivePost probe;
  probe.endpoint = cms::receive_endpoint(settings_.maccms_url);
  probe.user_agent = _get_random_ua();
  probe.timeout = 10;
  net::Response response = cms::send_post(*options_.transport, probe);
  return !site_unreachable(response);
}

void MacCmsCollector::start() {
  try {
    start_time_ = options_.clock->now();
    if (settings_.check_update) check_version_and_update();
    if (settings_.show_ad) fetch_and_show_ad();
    run();
  } catch (const std::exception& failure) {
    common::log_error("程序异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    end_process(1);
  }
}

void MacCmsCollector::run() {
  if (!settings_.sources_configured) {
    common::log_error("未配置采集URL，无法开始采集");
    return;
  }
  if (options_.dry_run) common::log_info("试运行: 不会向站点提交任何数据");
  for (std::size_t index = 0; index < settings_.sources.size(); ++index) {
    const SourceEntry& entry = settings_.sources[index];
    if (!common::is_set(entry.url)) continue;
    std::string url = common::text_form(entry.url);
    if (entry.url.is_string()) remember_queued_url(url);
    task_queue_.put(CollectTask{url, "collect", entry.remark, entry.hours, index});
    common::log_info("添加采集任务: " + url);
  }

  std::int64_t threads_count = settings_.threads.get();
  common::log_info("启动 " + std::to_string(threads_count) + " 个工作线程");
  run_began_ = options_.clock->now();
  std::optional<StatusLineSet> progress_shown;
  if (options_.stderr_is_terminal()) {
    progress_ = std::make_unique<ProgressLine>(
        *options_.clock, [this] { return progress_figures(); }, options_.progress_write);
    progress_shown.emplace(*progress_);
    show_progress();
  }
  for (std::int64_t i = 0; i < threads_count; ++i) {
    workers_.emplace_back([this] { worker(); });
  }

  task_queue_.join();
  progress_shown.reset();
  common::log_info("所有任务已完成");

  double end_time = options_.clock->now();
  double elapsed_mins = (end_time - start_time_) / 60.0;
  Totals totals = counters_.snapshot();
  print_raw(statistics_report(totals, elapsed_mins));
  finish_report(totals, end_time);
  if (options_.dry_run) print_line(kDryRunMarker);
  common::log_info(summary_line(totals, elapsed_mins));
}

}  // namespace run
