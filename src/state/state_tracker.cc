/*
 * Follows one run page by page and mirrors it into the state file. begin marks the sources it
 * takes as unfinished and writes that at once, page_done moves their progress on, and finish
 * decides which of them completed. The three share state_ under one mutex, and a source counts as
 * unfinished until finish replaces its entry, so a run cut short needs no clean-up to be
 * resumable.
 */
#include "state/state_tracker.h"

#include "common/failure.h"
#include "common/logger.h"
#include "report/report.h"

namespace state {

namespace {

// Pages ending faster than this share one write of the file.
constexpr double kWriteInterval = 1.0;

}  // namespace

StateTracker::StateTracker(std::string path, const std::vector<source::SourceEntry>& sources,
                           common::Files& files, common::Clock& clock)
    : path_(std::move(path)), sources_(sources), files_(files), clock_(clock) {}

void StateTracker::begin(RunState state, double run_started, const std::set<std::size_t>& resumed) {
  common::MutexLock lock(mutex_);
  state_ = std::move(state);
  run_started_ = run_started;
  begun_ = true;
  for (std::size_t index = 0; index < sources_.size(); ++index) {
    if (sources_[index].url.empty()) continue;
    progress_[index] = Progress{};
    SourceState& source = state_of(index);
    if (!resumed.contains(index)) {
      source.done_through = 0;
      source.all_pages_read = false;
      source.failed_pages.clear();
      source.page_failures.clear();
      source.unfinished_run_started = run_started;
    }
    source.unfinished = true;
  }
  write(true);
}

void StateTracker::page_done(const source::CollectTask& task, bool delivered) {
  common::MutexLock lock(mutex_);
  if (finished_ || !progress_.contains(task.source)) return;
  // The first page as configured is the feed's first page.
  std::int64_t page = task.page > 0 ? task.page : 1;
  SourceState& source = state_of(task.source);
  Progress& progress = progress_[task.source];
  // Such a page touches neither done_through nor failed_pages; its failure only keeps finish from
  // completing the source.
  if (task.since_break) {
    // Read again from the first page by the next resume, its window wider.
    if (!delivered) progress.changed_failed = true;
    return;
  }
  if (delivered) {
    source.failed_pages.erase(page);
    source.page_failures.erase(page);
  } else if (progress.failed.insert(page).second) {
    // A page already in failed_pages failed in an earlier run. With no count stored, runs starts
    // at 0, is raised to 1 for that run and becomes 2 with this one; a page new to the set gets 1.
    // A second failure within this run does not get here, as progress.failed already holds the
    // page.
    bool failed_before = !source.failed_pages.insert(page).second;
    std::int64_t& runs = source.page_failures[page];
    runs = failed_before ? std::max<std::int64_t>(runs, 1) + 1 : 1;
  }
  // Pages may end out of order: with done_through at 3, pages 5 and 6 wait here, and the end of
  // page 4 carries done_through to 6.
  if (page > source.done_through) progress.ended_ahead.insert(page);
  while (progress.ended_ahead.erase(source.done_through + 1) > 0) ++source.done_through;
  write(false);
}

std::map<std::size_t, std::vector<std::int64_t>> StateTracker::finish(bool stopped,
                                                                      const RunPaging& paging) {
  common::MutexLock lock(mutex_);
  std::map<std::size_t, std::vector<std::int64_t>> given_up;
  if (!begun_ || finished_) return given_up;
  finished_ = true;
  for (const auto& [index, progress] : progress_) {
    SourceState& source = state_of(index);
    if (stopped) continue;
    auto announced = paging.page_counts.find(index);
    for (auto page = source.failed_pages.begin(); page != source.failed_pages.end();) {
      std::int64_t runs = source.page_failures.contains(*page) ? source.page_failures.at(*page) : 1;
      // With 10 pages announced, page 11 is past the end and page 10 is not; a source without an
      // announced count is judged by its runs alone.
      bool past_end = announced != paging.page_counts.end() && *page > announced->second;
      if (runs < kGiveUpAfterRuns && !past_end) {
        ++page;
        continue;
      }
      given_up[index].push_back(*page);
      std::string why = past_end ? "超出末页 " + std::to_string(announced->second)
                                 : "在 " + std::to_string(runs) + " 次运行中都失败";
      common::log_warning("第 " + std::to_string(*page) + " 页" + why +
                          "，不再重新采集: " + report::masked_url(sources_.at(index).url));
      // The count goes first, because erasing from failed_pages invalidates the iterator that
      // *page reads.
      source.page_failures.erase(*page);
      page = source.failed_pages.erase(page);
    }
    if (paging.capped.contains(index)) continue;
    source.all_pages_read = true;
    // The source stays unfinished but keeps all_pages_read, which tells a later run that paging
    // itself was done.
    if (progress.changed_failed || !source.failed_pages.empty()) continue;
    double completed = source.unfinished_run_started.value_or(run_started_);
    // The fresh entry clears the unfinished mark and the page progress; the start time is read
    // beforehand because this wipes it too.
    source = SourceState{.completed_run_started = completed};
  }
  write(true);
  return given_up;
}

SourceState& StateTracker::state_of(std::size_t source) {
  return state_.sources[sources_.at(source).url];
}

void StateTracker::write(bool always) {
  double now = clock_.now();
  if (!always && now - last_write_ < kWriteInterval) return;
  // Set before the attempt, so a failed write also waits out the interval before page_done tries
  // again.
  last_write_ = now;
  for (const auto& [index, progress] : progress_) state_of(index).written = now;
  try {
    files_.replace_file(path_, common::dump_json_indented(state_json(state_)));
  } catch (const std::exception& failure) {
    // Later writes are still attempted; only the message is held back.
    if (write_failed_) return;
    write_failed_ = true;
    common::log_error("状态文件无法写入 " + path_ + ": " + common::describe(failure));
  }
}

}  // namespace state
