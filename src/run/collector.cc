#include "run/collector.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

#include "app/config_check.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "run/interrupts.h"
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

void require_real(const Json& document, const char* key) {
  auto it = document.find(key);
  if (it == document.end()) return;
  if (!common::to_real(*it)) {
    throw common::Failure(std::string("could not convert '") + key +
                          "' to a number: " + common::text_form(*it));
  }
}

}  // namespace

MacCmsCollector::MacCmsCollector(Json config_document, CollectorOptions collector_options)
    : config(config_document.is_null() ? Json::object() : std::move(config_document)),
      options(std::move(collector_options)) {
  if (!options.out) options.out = &std::cout;
  if (options.update_url.empty()) options.update_url = service::default_update_url();
  if (options.ad_url.empty()) options.ad_url = service::default_ad_url();
  if (options.update_pubkey.empty()) options.update_pubkey = service::default_update_pubkey();
  if (!options.exit_process) {
    std::ostream* out = options.out;
    options.exit_process = [out](int status) {
      out->flush();
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(status);
    };
  }
  if (!config.is_object())
    throw common::Failure("the configuration document must be a JSON object");

  _validate_config();

  require_real(config, "min_request_delay");
  require_real(config, "max_request_delay");

  const Json& logging = common::member_or(config, "logging", Json::object());
  if (!logging.is_object()) throw common::Failure("'logging' must be an object");
  const Json& level = common::member_or(logging, "level", Json("INFO"));
  if (!level.is_string()) throw common::Failure("'logging.level' must be a text");
  common::Logger::instance().set_threshold(
      common::threshold_for_name(level.get<std::string>()).value_or(common::Level::kInfo));

  const Json& sources = common::member_or(config, "collect_urls", Json::array());
  if (sources.is_array()) {
    for (const auto& entry : sources) {
      if (!entry.is_object()) {
        throw common::Failure("every entry of 'collect_urls' must be an object, not " +
                              std::string(entry.type_name()));
      }
    }
  } else if (common::is_set(sources) || !(sources.is_string() || sources.is_object())) {
    throw common::Failure("'collect_urls' must be a list, not " + std::string(sources.type_name()));
  }

  bool name_mapping = common::is_set(common::member_or(config, "enable_name_mapping", Json(true)));
  if (name_mapping && !category_mapping.empty()) {
    common::log_debug("分类映射规则详情: " + app::mapping_text(category_mapping));
  } else if (name_mapping) {
    common::log_warning("已启用分类名称映射，但映射规则为空或格式不正确");
  } else {
    common::log_info("分类名称映射功能已禁用");
  }

  const Json& pool_settings = common::member_or(config, "proxy_pool", Json::object());
  if (!pool_settings.is_object()) throw common::Failure("'proxy_pool' must be an object");
  use_proxy = common::member_set(pool_settings, "enabled");
  proxy_pool = std::make_unique<source::ProxyPool>(pool_settings, *options.clock);

  session = std::make_unique<net::HttpSession>(shared_session_headers(), net::RetryPolicy{},
                                               *options.clock);
  common::log_debug("采集器初始化完成");
}

MacCmsCollector::~MacCmsCollector() {
  task_queue.close();
  for (auto& thread : workers_) thread.join();
}

bool MacCmsCollector::_validate_config() { return app::validate_config(config, category_mapping); }

void MacCmsCollector::end_process(int status) { options.exit_process(status); }

void MacCmsCollector::print_line(const std::string& line) { print_raw(line + "\n"); }

void MacCmsCollector::print_raw(const std::string& text) {
  std::lock_guard<std::mutex> guard(out_mutex_);
  *options.out << text;
  options.out->flush();
}

bool MacCmsCollector::remember_queued_url(const std::string& url) {
  std::lock_guard<std::mutex> guard(queued_mutex_);
  return queued_urls_.insert(url).second;
}

std::mutex& MacCmsCollector::title_lock(const std::string& title) {
  return title_locks_[std::hash<std::string>{}(title) % title_locks_.size()];
}

void MacCmsCollector::start() {
  if (options.watch_interrupts) {
    watch_interrupts([this] {
      common::log_info("用户中断程序");
      end_process(0);
    });
  }
  try {
    start_time = options.clock->now();
    if (common::is_set(common::member_or(config, "check_update", Json(true)))) {
      check_version_and_update();
    }
    if (common::is_set(common::member_or(config, "show_ad", Json(true)))) {
      fetch_and_show_ad();
    }
    run();
  } catch (const std::exception& failure) {
    common::log_error("程序异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    end_process(1);
  }
}

void MacCmsCollector::run() {
  const Json& sources = common::member_or(config, "collect_urls", Json::array());
  if (!common::is_set(sources)) {
    common::log_error("未配置采集URL，无法开始采集");
    return;
  }
  for (const auto& entry : sources) {
    const Json& url = common::member_or(entry, "url", Json());
    if (!common::is_set(url)) continue;
    Json task = Json::object();
    task["url"] = url;
    task["type"] = "collect";
    task["data"] = Json::object();
    task["data"]["url"] = url;
    task["data"]["remark"] = common::member_or(entry, "remark", Json());
    task["data"]["hours"] = common::member_or(entry, "hours", Json(0));
    task["data"]["use_proxy"] = common::member_or(entry, "use_proxy", Json(false));
    if (url.is_string()) remember_queued_url(url.get<std::string>());
    task_queue.put(task);
    common::log_info("添加采集任务: " + common::text_form(url));
  }

  const Json& threads_value = common::member_or(config, "threads", Json(3));
  auto threads = common::to_integer(threads_value);
  if (!threads) {
    throw common::Failure("invalid literal for int() with base 10: " +
                          common::repr_form(threads_value));
  }
  std::int64_t threads_count = std::clamp<std::int64_t>(*threads, 1, 10);
  common::log_info("启动 " + std::to_string(threads_count) + " 个工作线程");
  for (std::int64_t i = 0; i < threads_count; ++i) {
    workers_.emplace_back([this] { worker(); });
  }

  task_queue.join();
  common::log_info("所有任务已完成");

  double elapsed_mins = (options.clock->now() - start_time) / 60.0;
  Totals totals;
  {
    std::lock_guard<std::mutex> guard(lock);
    totals = Totals{total_collected, total_success,  total_inserted, total_updated,
                    total_no_update, total_filtered, total_failed};
  }
  print_raw(statistics_report(totals, elapsed_mins));
  common::log_info(summary_line(totals, elapsed_mins));
}

}  // namespace run
