/*
 * Works out, from the state the last run left, where each source starts in this one. Both
 * functions look a source up by its URL and skip entries whose URL is empty. plan_resume returns
 * resume points keyed by the source's index, whereas apply_auto_windows writes the hour window
 * straight into the entries. Both get their window length from hours_since.
 */
#include "state/run_start_plan.h"

#include <cmath>

#include "common/logger.h"
#include "source/url_rules.h"

namespace state {

namespace {

// The state is keyed by URL, so a source whose URL was edited has no history. The pointer refers
// into `state` and is valid only while that entry exists.
const SourceState* state_of(const RunState& state, const source::SourceEntry& entry) {
  auto found = state.sources.find(entry.url);
  return found == state.sources.end() ? nullptr : &found->second;
}

// Whole hours from `since` to `now`, plus one: a window that misses nothing
// between the two.
std::int64_t hours_since(double since, double now) {
  // A start far in the past (a state edited by hand) stays a number.
  double hours = std::min(std::floor(std::max(0.0, now - since) / 3600), 1e9);
  // 7300 seconds are 2 whole hours, so the window is 3. A start later than `now` was raised to 0
  // above and gives 1. The cap of 1e9 keeps the cast within the integer's range.
  return static_cast<std::int64_t>(hours) + 1;
}

}  // namespace

std::map<std::size_t, ResumePoint> plan_resume(const RunState& state,
                                               const std::vector<source::SourceEntry>& sources,
                                               bool resume, double now,
                                               const SourceNaming& naming) {
  std::map<std::size_t, ResumePoint> points;
  for (std::size_t index = 0; index < sources.size(); ++index) {
    if (sources[index].url.empty()) continue;
    const SourceState* last = state_of(state, sources[index]);
    if (!last || !last->unfinished) continue;
    std::string done = std::to_string(last->done_through);
    std::string next = std::to_string(last->done_through + 1);
    if (!resume) {
      common::log_info("上次运行未完成: " + naming(index) + " 已完成到第 " + done +
                       " 页，使用 --resume 从第 " + next + " 页继续");
      continue;
    }
    // With pages done through 4, paging restarts at 5. Once all pages were read, first_page is 0
    // and only the failed pages are left to repeat.
    ResumePoint point{.first_page = last->all_pages_read ? 0 : last->done_through + 1,
                      .done_through = last->done_through,
                      .failed_pages = {last->failed_pages.begin(), last->failed_pages.end()}};
    common::log_info("继续上次未完成的采集: " + naming(index) + " 已完成到第 " + done +
                     " 页，重新采集失败的页面 " + std::to_string(point.failed_pages.size()) +
                     " 个" + (point.first_page > 0 ? "，从第 " + next + " 页继续" : ""));
    // Records may have changed on pages that are not read again, so they are fetched through a
    // window counted from the interrupted run's start. Without that start the window stays empty.
    if (last->unfinished_run_started) {
      point.changed_window = std::to_string(hours_since(*last->unfinished_run_started, now));
      common::log_info("读取上次中断以来更新的数据: " + naming(index) + " 时间窗口 " +
                       point.changed_window + " 小时");
    }
    points.emplace(index, std::move(point));
  }
  return points;
}

void apply_auto_windows(const RunState& state, std::vector<source::SourceEntry>& sources,
                        double now, const SourceNaming& naming) {
  for (std::size_t index = 0; index < sources.size(); ++index) {
    source::SourceEntry& entry = sources[index];
    if (!entry.hours_auto || entry.url.empty()) continue;
    const SourceState* last = state_of(state, entry);
    // Only the start of a completed run counts here; an unfinished run does not shorten the
    // window. Without one the entry's hour_window is left untouched.
    if (!last || !last->completed_run_started) {
      common::log_info("没有上次完成采集的记录，完整采集: " + naming(index));
      continue;
    }
    std::int64_t hours = hours_since(*last->completed_run_started, now);
    entry.hour_window = std::to_string(hours);
    common::log_info("自上次完成采集以来的时间窗口: " + std::to_string(hours) +
                     " 小时: " + naming(index));
  }
}

}  // namespace state
