#include "run/page_worker.h"

#include <chrono>
#include <optional>
#include <vector>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"
#include "run/report.h"
#include "source/feed_fetch.h"
#include "source/pagination.h"

namespace run {

using common::Json;

PageWorker::PageWorker(const Settings& settings, PageParts parts)
    : settings_(settings), parts_(parts) {}

void PageWorker::work() {
  while (!parts_.scheduler.closed()) {
    std::optional<CollectTask> task = parts_.scheduler.take(std::chrono::seconds(1));
    if (!task) continue;
    if (parts_.stop.stopped()) {
      // A stopped run reads no further page; the task only leaves the queue.
      parts_.scheduler.task_done();
      continue;
    }

    try {
      handle(*task);
    } catch (const std::exception& failure) {
      common::log_error("处理任务异常: " + common::describe(failure));
      if (common::debug_enabled()) common::log_debug(common::stack_trace(failure));
    }

    try {
      parts_.scheduler.task_done();
      pause_between_requests();
    } catch (const std::exception& failure) {
      common::log_error("工作线程异常: " + common::describe(failure));
      if (common::debug_enabled()) common::log_debug(common::stack_trace(failure));
    }
  }
}

void PageWorker::pause_between_requests() {
  common::random_delay(parts_.clock, parts_.random, settings_.min_request_delay.get(),
                       settings_.max_request_delay.get());
}

std::string PageWorker::source_name(std::size_t source) const {
  const source::SourceEntry& entry = parts_.scheduler.source(source);
  return entry.remark ? *entry.remark : parts_.mask(masked_url(entry.url));
}

PageContext PageWorker::page_of(const CollectTask& task, std::string url) const {
  const source::SourceEntry& entry = parts_.scheduler.source(task.source);
  return PageContext{task.source, std::move(url), " [来源: " + source_name(task.source) + "]",
                     entry.kind};
}

void PageWorker::handle(const CollectTask& task) {
  if (common::debug_enabled()) common::log_debug("处理任务: collect - " + task.url);
  PageContext page = page_of(task, parts_.scheduler.request_url(task));
  double began = parts_.clock.now();
  bool delivered = false;
  try {
    delivered = collect(task, page);
  } catch (...) {
    parts_.counters.add_page(task.source, false, parts_.clock.now() - began);
    throw;
  }
  parts_.counters.add_page(task.source, delivered, parts_.clock.now() - began);
  parts_.console.tick_progress();
  if (parts_.events) parts_.events->page_done(task, delivered);
}

Json PageWorker::read_page(const CollectTask& task, const PageContext& page,
                           Unprepared& unprepared) {
  common::log_info("开始采集: " + page.url);
  const source::SourceEntry& entry = parts_.scheduler.source(task.source);
  try {
    std::optional<FeedPage> read = parts_.feeds.read(page.url, entry.use_proxy);
    if (!read) return Json::array();
    if (entry.remark) prepare(*read->items, page, unprepared);
    if (const Json* page_object = source::page_object(*read->decoded)) {
      parts_.scheduler.follow(task, page.url, *page_object);
    }
    return std::move(*read->items);
  } catch (const source::FeedClosed&) {
    common::log_error("来源 " + source_name(task.source) + " 的 " +
                      std::string(process::kind_name(entry.kind)) + " 接口未开启(站点返回 closed)");
    unprepared.clear();
    return Json::array();
  } catch (const std::exception& failure) {
    common::log_error("采集数据异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    unprepared.clear();
    return Json::array();
  }
}

bool PageWorker::collect(const CollectTask& task, const PageContext& page) {
  const source::SourceEntry& entry = parts_.scheduler.source(task.source);
  Unprepared unprepared;
  Json items = read_page(task, page, unprepared);
  if (!items.is_array() || items.empty()) {
    common::log_warning("从 " + page.url + " 没有采集到有效数据");
    return false;
  }

  std::size_t item_count = items.size();
  parts_.counters.add_collected(
      page, static_cast<std::int64_t>(item_count), [item_count](std::int64_t total) {
        if (item_count >= 10) common::log_info("当前已采集 " + std::to_string(total) + " 条数据");
      });

  Json valid = Json::array();
  Unprepared valid_unprepared;  // by index in `valid`
  std::size_t filtered_count = 0;
  for (std::size_t index = 0; index < items.size(); ++index) {
    Json& item = items[index];
    process::Verdict verdict = process::judge_item(item, settings_.validation, page.kind);
    if (verdict.passed) {
      if (auto failed = unprepared.find(index); failed != unprepared.end()) {
        valid_unprepared.emplace(valid.size(), failed->second);
      }
      valid.push_back(std::move(item));
    } else {
      ++filtered_count;
      parts_.counters.add_filtered(page);
      parts_.sink.refused(verdict, page);
    }
  }

  if (valid.empty()) {
    common::log_warning("采集到的 " + std::to_string(item_count) + " 条数据全部验证未通过");
    return true;
  }
  common::log_info("数据验证: 通过 " + std::to_string(valid.size()) + "/" +
                   std::to_string(item_count) + " 条，过滤 " + std::to_string(filtered_count) +
                   " 条");
  if (entry.remark) {
    for (const auto& [index, failure] : valid_unprepared) {
      report_unprepared(valid[index], index, failure, page);
    }
  } else {
    prepare(valid, page, valid_unprepared);
  }
  // A record that cannot be prepared is one failure of its own; the rest of
  // the page goes on to the sink.
  for (auto it = valid_unprepared.rbegin(); it != valid_unprepared.rend(); ++it) {
    valid.erase(static_cast<Json::size_type>(it->first));
  }
  if (valid.empty()) return true;
  parts_.sink.take(valid, page);
  return true;
}

// Preparation failures of a page read with a remark are reported once the
// page is validated, so that refused records are not counted twice.
void PageWorker::prepare(Json& items, const PageContext& page, Unprepared& unprepared) {
  const source::SourceEntry& entry = parts_.scheduler.source(page.source);
  const bool report_now = !entry.remark;
  process::process_collected_data(
      items, entry.remark ? Json(*entry.remark) : Json(), settings_.preparation,
      parts_.category_mapping,
      [&](std::size_t index, const std::exception& failure) {
        unprepared.emplace(index, common::describe(failure));
        if (report_now) report_unprepared(items[index], index, common::describe(failure), page);
      },
      page.kind);
}

void PageWorker::report_unprepared(const Json& item, std::size_t index, const std::string& failure,
                                   const PageContext& page) {
  std::string title =
      common::text_form(common::first_set(item, process::name_field(page.kind), "title"));
  common::log_error("第 " + std::to_string(index + 1) + " 条数据处理异常: " + failure + " - 《" +
                    title + "》" + page.source_naming);
  parts_.counters.add_failed(page, title, failure);
  parts_.sink.unprepared(title, failure, page);
}

}  // namespace run
