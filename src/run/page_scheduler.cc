#include "run/page_scheduler.h"

#include <algorithm>
#include <set>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "process/content_kind.h"
#include "report/report.h"
#include "source/pagination.h"
#include "source/url_rules.h"

namespace run {

using common::Json;

PageScheduler::PageScheduler(const std::vector<source::SourceEntry>& sources,
                             std::optional<std::int64_t> max_pages, std::int64_t pages_ahead)
    : sources_(sources), max_pages_(max_pages), pages_ahead_(pages_ahead) {}

namespace {

// A state file edited by hand cannot make the run remember pages for ever.
constexpr std::int64_t kMostSkippedPages = 1000000;

// The pages of the changed records are remembered apart: under an hour
// window equal to the source's own, their URLs are those of pages done.
std::string since_break_key(const std::string& url) { return "since-break " + url; }

}  // namespace

bool PageScheduler::queue_first_pages(int round,
                                      const std::map<std::size_t, state::ResumePoint>& resumed) {
  bool queued = false;
  for (std::size_t index = 0; index < sources_.size(); ++index) {
    const source::SourceEntry& entry = sources_[index];
    if (entry.url.empty() || process::describe(entry.kind).run_round != round) continue;
    queued = true;
    if (auto point = resumed.find(index); point != resumed.end()) {
      queue_resumed(index, point->second);
      continue;
    }
    if (entry.url_is_text) remember(entry.url, false);
    queue_.put(source::CollectTask{entry.url, index});
    common::log_info("添加采集任务: " + report::masked_url(entry.url));
  }
  return queued;
}

void PageScheduler::queue_resumed(std::size_t source, const state::ResumePoint& point) {
  // Page URLs are made as paging makes them, from the first page's request.
  const std::string first_url = request_url(source::CollectTask{sources_[source].url, source});
  auto page_url = [&first_url](std::int64_t page) {
    return source::next_page_url(first_url, Json(page));
  };
  if (point.first_page > 0) {
    common::MutexLock lock(mutex_);
    pages_done_before_[source] = point.first_page - 1;
  }
  std::set<std::int64_t> failed(point.failed_pages.begin(), point.failed_pages.end());
  // Done pages count as queued ahead: paging passes over them in silence.
  for (std::int64_t page = 1; page <= std::min(point.done_through, kMostSkippedPages); ++page) {
    if (!failed.contains(page)) remember(page_url(page), true);
  }
  std::vector<std::int64_t> pages(failed.begin(), failed.end());
  if (point.first_page > 0) pages.push_back(point.first_page);
  for (std::int64_t page : pages) {
    std::string url = page_url(page);
    if (!remember(url, false)) continue;
    queue_.put(source::CollectTask{url, source, page});
    common::log_info("添加采集任务: " + report::masked_url(url));
  }
  if (!point.changed_window.empty()) {
    std::string url = source::apply_hour_window(sources_[source].url, point.changed_window);
    remember(since_break_key(url), false);
    queue_.put(source::CollectTask{.url = url, .source = source, .since_break = true});
    common::log_info("添加采集任务: " + report::masked_url(url));
  }
}

std::optional<source::CollectTask> PageScheduler::take(std::chrono::milliseconds timeout) {
  return queue_.take(timeout);
}

void PageScheduler::task_done() { queue_.task_done(); }

void PageScheduler::wait_until_done() { queue_.join(); }

void PageScheduler::close() { queue_.close(); }

bool PageScheduler::closed() const { return queue_.closed(); }

std::string PageScheduler::request_url(const source::CollectTask& task) const {
  const source::SourceEntry& entry = source(task.source);
  // The changed records' pages carry their own hour window already.
  if (task.since_break) return source::with_page_size(entry, task.url);
  return source::page_request_url(entry, task.url);
}

void PageScheduler::follow(const source::CollectTask& task, const std::string& requested_url,
                           const Json& page_object) {
  // Failures of the comparison belong to the page and reach its reader.
  if (std::optional<std::int64_t> count = source::announced_page_count(page_object);
      count && !task.since_break) {
    common::MutexLock lock(mutex_);
    paging_.page_counts[task.source] = *count;
  }
  std::optional<source::NextPage> next = source::next_page(page_object);
  if (!next) return;
  try {
    std::string next_url = source::next_page_url(requested_url, next->number);
    // The changed records are paged to their end.
    std::optional<std::int64_t> limit = task.since_break ? std::nullopt : page_limit(task.source);
    bool whole = next->number.is_number_integer();
    if (limit && whole && next->number.get<std::int64_t>() > *limit) {
      common::log_info("已达到最大页数 " + std::to_string(*limit) +
                       "，停止翻页: " + report::masked_url(requested_url));
      common::log_info(
          "采集源未采集完，第 " + std::to_string(*limit + 1) +
          " 页起留待以后使用 --resume 继续: " + report::masked_url(sources_[task.source].url));
      common::MutexLock lock(mutex_);
      paging_.capped.insert(task.source);
      return;
    }
    common::TextDigest next_digest =
        common::digest_of(task.since_break ? since_break_key(next_url) : next_url);
    if (queued_ahead(next_digest)) {
      // Already on its way: queued ahead while an earlier page was read.
    } else if (!remember(next_digest, false)) {
      // A feed that ignores `pg`, or a "pg=" without digits, would give the
      // same URL again and again.
      common::log_warning("下一页任务已在本次运行中添加过，不再重复添加: " +
                          report::masked_url(next_url));
      return;
    } else {
      queue_page(next_url, next->number, next->page_count, task);
    }
    if (!whole) return;
    // Pages further on are queued ahead, so that one source keeps several
    // pages in flight instead of one page at a time.
    std::int64_t last =
        std::min(next->page_count,
                 common::saturating_add(next->number.get<std::int64_t>(), pages_ahead_ - 1));
    if (limit) last = std::min(last, *limit);
    for (std::int64_t number = next->number.get<std::int64_t>() + 1; number <= last; ++number) {
      std::string ahead_url = source::next_page_url(requested_url, Json(number));
      if (remember(task.since_break ? since_break_key(ahead_url) : ahead_url, true)) {
        queue_page(ahead_url, Json(number), next->page_count, task);
      }
    }
  } catch (const std::exception& failure) {
    common::log_error("处理分页失败: " + common::describe(failure));
  }
}

std::int64_t PageScheduler::pages_known() const {
  common::MutexLock lock(mutex_);
  return static_cast<std::int64_t>(queued_urls_.size());
}

bool PageScheduler::remember(const std::string& url, bool ahead) {
  return remember(common::digest_of(url), ahead);
}

bool PageScheduler::remember(const common::TextDigest& url, bool ahead) {
  common::MutexLock lock(mutex_);
  return queued_urls_.emplace(url, ahead).second;
}

bool PageScheduler::queued_ahead(const common::TextDigest& url) const {
  common::MutexLock lock(mutex_);
  auto it = queued_urls_.find(url);
  return it != queued_urls_.end() && it->second;
}

state::RunPaging PageScheduler::paging() const {
  common::MutexLock lock(mutex_);
  return paging_;
}

std::optional<std::int64_t> PageScheduler::page_limit(std::size_t source) const {
  const source::SourceEntry& entry = sources_.at(source);
  std::optional<std::int64_t> limit = entry.max_pages ? entry.max_pages : max_pages_;
  if (!limit) return limit;
  common::MutexLock lock(mutex_);
  auto before = pages_done_before_.find(source);
  return before == pages_done_before_.end() ? *limit
                                            : common::saturating_add(*limit, before->second);
}

void PageScheduler::queue_page(const std::string& page_url, const Json& number,
                               std::int64_t page_count, const source::CollectTask& after) {
  common::log_debug("添加下一页任务: " + report::masked_url(page_url) + " (第" +
                    common::text_form(number) + "页 / 共" + std::to_string(page_count) + "页)");
  std::int64_t page = number.is_number_integer() ? number.get<std::int64_t>() : 0;
  queue_.put(source::CollectTask{page_url, after.source, page, after.since_break});
}

}  // namespace run
