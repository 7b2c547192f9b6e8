#include <chrono>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "run/collector.h"
#include "run/request_pause.h"
#include "source/url_rules.h"

namespace run {

using common::Json;

void MacCmsCollector::worker() {
  while (!task_queue.closed()) {
    std::optional<Json> task;
    try {
      task = task_queue.take(std::chrono::seconds(1));
    } catch (const std::exception& failure) {
      common::log_error("工作线程异常: " + common::describe(failure));
      common::log_debug(common::stack_trace(failure));
      continue;
    }
    if (!task) continue;

    try {
      handle_task(*task);
    } catch (const std::exception& failure) {
      common::log_error("处理任务异常: " + common::describe(failure));
      common::log_debug(common::stack_trace(failure));
    }

    try {
      task_queue.task_done();
      request_pause(config, *options.clock);
    } catch (const std::exception& failure) {
      common::log_error("工作线程异常: " + common::describe(failure));
      common::log_debug(common::stack_trace(failure));
    }
  }
}

void MacCmsCollector::handle_task(const Json& task) {
  if (!common::is_set(task) || !task.is_object()) {
    common::log_warning("跳过无效任务: " + common::text_form(task));
    return;
  }
  const Json& url_value = common::member_or(task, "url", Json(""));
  std::string url = common::text_form(url_value);
  std::string task_type = common::text_form(common::member_or(task, "type", Json("collect")));
  const Json& data = common::member_or(task, "data", Json::object());
  common::log_debug("处理任务: " + task_type + " - " + url);
  if (task_type == "collect") {
    collect_task(url, data);
  } else {
    common::log_warning("未知任务类型: " + task_type);
  }
}

void MacCmsCollector::collect_task(const std::string& task_url, const Json& data) {
  Json remark = common::member_or(data, "remark", Json());
  Json hours = common::member_or(data, "hours", Json(0));
  std::string url = source::apply_hour_window(task_url, hours);

  Json items = collect_data(url, remark);
  if (!items.is_array() || items.empty()) {
    common::log_warning("从 " + url + " 没有采集到有效数据");
    return;
  }

  std::size_t item_count = items.size();
  {
    std::lock_guard<std::mutex> guard(lock);
    total_collected += static_cast<std::int64_t>(item_count);
    if (item_count >= 10) {
      common::log_info("当前已采集 " + std::to_string(total_collected) + " 条数据");
    }
  }

  Json valid = Json::array();
  std::size_t filtered_count = 0;
  for (auto& item : items) {
    if (_validate_item(item)) {
      valid.push_back(std::move(item));
    } else {
      ++filtered_count;
      std::lock_guard<std::mutex> guard(lock);
      ++total_filtered;
    }
  }

  if (valid.empty()) {
    common::log_warning("采集到的 " + std::to_string(item_count) + " 条数据全部验证未通过");
    return;
  }
  common::log_info("数据验证: 通过 " + std::to_string(valid.size()) + "/" +
                   std::to_string(item_count) + " 条，过滤 " + std::to_string(filtered_count) +
                   " 条");
  _process_collected_data(valid, remark);
  import_to_maccms(valid);
}

}  // namespace run
