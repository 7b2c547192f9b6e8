#include "run/page_fetcher.h"

#include <chrono>
#include <optional>

#include "common/failure.h"
#include "common/logger.h"
#include "report/report.h"
#include "source/feed_fetch.h"
#include "source/pagination.h"

namespace run {

using common::Json;

namespace {

// The stack trace is built only when debug lines are on.
void log_failure(const char* what, const std::exception& failure) {
  common::log_error(what + common::describe(failure));
  if (common::debug_enabled()) common::log_debug(common::stack_trace(failure));
}

}  // namespace

PageFetcher::PageFetcher(const config::Settings& settings, FetchParts parts)
    : settings_(settings), parts_(parts) {}

void PageFetcher::work(PageBuffer& buffer) {
  bool requested_before = false;
  while (!parts_.scheduler.closed()) {
    if (!buffer.reserve(std::chrono::seconds(1))) continue;
    std::optional<source::CollectTask> task = parts_.scheduler.take(std::chrono::seconds(1));
    if (!task) {
      buffer.release();
      continue;
    }
    if (requested_before) pause_between_requests();
    requested_before = true;
    if (parts_.stop.stopped()) {
      // A stopped run reads no further page; the task only leaves the queue.
      buffer.release();
      parts_.scheduler.task_done();
      continue;
    }

    std::optional<FetchedPage> fetched;
    try {
      fetched = fetch(*task);
    } catch (const std::exception& failure) {
      log_failure("处理任务异常: ", failure);
    }
    if (fetched) {
      // The task is done once a posting worker has handled its page.
      buffer.put(std::move(*fetched));
    } else {
      buffer.release();
      parts_.scheduler.task_done();
    }
  }
}

FetchedPage PageFetcher::fetch(const source::CollectTask& task) {
  if (common::debug_enabled())
    common::log_debug("处理任务: collect - " + report::masked_url(task.url));
  FetchedPage fetched{task, page_of(task)};
  fetched.requested = parts_.clock.now();
  std::optional<process::Records> records = read_records(task, fetched.page);
  fetched.listed = records.has_value();
  if (records) fetched.records = std::move(*records);
  return fetched;
}

std::string PageFetcher::source_name(std::size_t source) const {
  const source::SourceEntry& entry = parts_.scheduler.source(source);
  return entry.remark          ? *entry.remark
         : !entry.name.empty() ? entry.name
                               : parts_.mask(report::masked_url(entry.url));
}

source::PageContext PageFetcher::page_of(const source::CollectTask& task) const {
  return source::PageContext{task.source, parts_.scheduler.request_url(task),
                             " [来源: " + source_name(task.source) + "]",
                             parts_.scheduler.source(task.source).kind};
}

std::optional<process::Records> PageFetcher::read_records(const source::CollectTask& task,
                                                          const source::PageContext& page) {
  common::log_info("开始采集: " + report::masked_url(page.url));
  const source::SourceEntry& entry = parts_.scheduler.source(task.source);
  try {
    std::optional<FeedPage> read = parts_.feeds.read(page.url, entry.feeds_through_proxy);
    if (!read) return std::nullopt;
    if (read->items->empty()) return process::Records{};
    if (const Json* page_object = source::page_object(*read->decoded)) {
      parts_.scheduler.follow(task, page.url, *page_object);
    }
    // Where the page's records are made: each item of the list moves into
    // its record, which carries it to the form.
    return process::records_of(page.kind, std::move(*read->items));
  } catch (const source::FeedClosed&) {
    common::log_error("来源 " + source_name(task.source) + " 的 " +
                      std::string(process::describe(entry.kind).name) +
                      " 接口未开启(站点返回 closed)");
    return std::nullopt;
  } catch (const std::exception& failure) {
    common::log_error("采集数据异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    return std::nullopt;
  }
}

void PageFetcher::pause_between_requests() {
  try {
    common::random_delay(parts_.clock, parts_.random, settings_.min_request_delay,
                         settings_.max_request_delay);
  } catch (const std::exception& failure) {
    log_failure("工作线程异常: ", failure);
  }
}

}  // namespace run
