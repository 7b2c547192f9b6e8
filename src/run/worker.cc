/*
 * Runs the loop of a collecting thread: take a task, fetch its page, judge and prepare the
 * records, then import them or, in a dry run, show them. The outcome is counted on two levels, the
 * page with its duration and the records as collected, filtered or failed. A standard exception
 * from one task is logged in the loop, and the thread goes on to the next task.
 */
#include <chrono>
#include <vector>

#include "common/failure.h"
#include "common/logger.h"
#include "common/random.h"
#include "common/values.h"
#include "run/collector.h"
#include "run/dry_run.h"
#include "source/url_rules.h"

namespace run {

using common::Json;

void MacCmsCollector::worker() {
  while (!task_queue_.closed()) {
    // The one-second limit lets an idle thread return to the loop condition and notice that the
    // queue was closed.
    std::optional<CollectTask> task = task_queue_.take(std::chrono::seconds(1));
    if (!task) continue;

    try {
      handle_task(*task);
    } catch (const std::exception& failure) {
      common::log_error("处理任务异常: " + common::describe(failure));
      if (common::debug_enabled()) common::log_debug(common::stack_trace(failure));
    }

    // Reached after a failed task too, so the queue still hears that it is done. The separate try
    // block keeps an error here from ending the thread.
    try {
      task_queue_.task_done();
      pause_between_requests();
    } catch (const std::exception& failure) {
      common::log_error("工作线程异常: " + common::describe(failure));
      if (common::debug_enabled()) common::log_debug(common::stack_trace(failure));
    }
  }
}

void MacCmsCollector::pause_between_requests() {
  common::random_delay(*options_.clock, settings_.min_request_delay.get(),
                       settings_.max_request_delay.get());
}

void MacCmsCollector::handle_task(const CollectTask& task) {
  if (common::debug_enabled()) common::log_debug("处理任务: " + task.type + " - " + task.url);
  if (task.type == "collect") {
    std::string url = source::apply_hour_window(task.url, task.hours);
    // A task without a source is collected all the same, but leaves no page count and no progress
    // output.
    if (!task.source) {
      collect_task(url, task);
      return;
    }
    CurrentPage page(*task.source, url);
    double began = options_.clock->now();
    bool delivered = false;
    try {
      delivered = collect_task(url, task);
    } catch (...) {
      // A page that threw is counted as not delivered before the exception travels on to the log
      // in worker.
      counters_.add_page(*task.source, false, options_.clock->now() - began);
      throw;
    }
    counters_.add_page(*task.source, delivered, options_.clock->now() - began);
    show_progress();
  } else {
    common::log_warning("未知任务类型: " + task.type);
  }
}

// The result says whether the page held records, not whether they were of use: it is true even
// when all of them were filtered out or could not be prepared, and false when the data is no array
// or an empty one.
bool MacCmsCollector::collect_task(const std::string& url, const CollectTask& task) {
  Json items = collect_data(url, task.remark);
  if (!items.is_array() || items.empty()) {
    common::log_warning("从 " + url + " 没有采集到有效数据");
    return false;
  }

  std::size_t item_count = items.size();
  counters_.add_collected(static_cast<std::int64_t>(item_count), [item_count](std::int64_t total) {
    if (item_count >= 10) common::log_info("当前已采集 " + std::to_string(total) + " 条数据");
  });

  Json valid = Json::array();
  std::size_t filtered_count = 0;
  for (auto& item : items) {
    process::Verdict verdict = judge_item(item);
    if (verdict.passed) {
      valid.push_back(std::move(item));
    } else {
      ++filtered_count;
      counters_.add_filtered();
      if (options_.dry_run) show_refusal(verdict);
    }
  }

  if (valid.empty()) {
    common::log_warning("采集到的 " + std::to_string(item_count) + " 条数据全部验证未通过");
    return true;
  }
  common::log_info("数据验证: 通过 " + std::to_string(valid.size()) + "/" +
                   std::to_string(item_count) + " 条，过滤 " + std::to_string(filtered_count) +
                   " 条");
  prepare_each(valid, task.remark);
  if (valid.empty()) return true;
  if (options_.dry_run) {
    show_dry_run(valid);
  } else {
    import_to_maccms(valid);
  }
  return true;
}

// A record that cannot be prepared is one failure of its own; the rest of
// the page goes on to the import.
void MacCmsCollector::prepare_each(Json& items, const Json& remark) {
  std::vector<std::size_t> failed;
  _process_collected_data(items, remark, [&](std::size_t index, const std::exception& failure) {
    std::string title = common::text_form(common::first_set(items[index], "vod_name", "title"));
    common::log_error("第 " + std::to_string(index + 1) +
                      " 条数据处理异常: " + common::describe(failure) + record_naming(title));
    counters_.add_failed(title, common::describe(failure));
    if (options_.dry_run)
      print_dry_run_line(dry_run_failure_line(title, common::describe(failure)));
    failed.push_back(index);
  });
  // Failed records are erased after the walk, as erasing during it would shift those still to
  // come. Going from the back keeps the remaining indexes right: with 1 and 3 failed, erasing 3
  // leaves 1 in place, while erasing 1 first would move record 3 to index 2. This needs failures
  // reported in ascending order.
  for (auto it = failed.rbegin(); it != failed.rend(); ++it) {
    items.erase(static_cast<Json::size_type>(*it));
  }
}

}  // namespace run
