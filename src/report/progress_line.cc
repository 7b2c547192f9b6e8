/*
 * Turns the run's counters into one line of status text and keeps it on the terminal. A tick
 * fetches the figures, formats them and stores the text, then calls the logger, which comes back
 * through clear and draw to do the writing. The stored text, its age and whether it is on screen
 * are shared between threads under mutex_.
 */
#include "report/progress_line.h"

#include <algorithm>
#include <cstdio>

namespace report {

namespace {

// Back to the start of the line, then erase to its end.
constexpr std::string_view kClearLine = "\r\x1b[K";

}  // namespace

ProgressFigures progress_figures(const Counters& counters, std::int64_t pages_queued,
                                 double seconds) {
  ProgressFigures figures;
  for (const auto& [index, source] : counters.sources()) figures.pages_done += source.pages;
  // Keeps the fraction from passing one: 5 pages done with 3 queued shows 5/5, not 5/3.
  figures.pages_known = std::max(pages_queued, figures.pages_done);
  figures.totals = counters.snapshot();
  figures.seconds = seconds;
  return figures;
}

std::string progress_text(const ProgressFigures& figures) {
  const Totals& totals = figures.totals;
  std::int64_t posted = totals.success + totals.failed;
  double rate = figures.seconds > 0 ? static_cast<double>(posted) / figures.seconds : 0;
  char rate_text[32];
  std::snprintf(rate_text, sizeof rate_text, "%.1f", rate);
  auto n = [](std::int64_t value) { return std::to_string(value); };
  return "进度: 页面 " + n(figures.pages_done) + "/" + n(figures.pages_known) + " | 已提交 " +
         n(posted) + " 条 (新增 " + n(totals.inserted) + ", 更新 " + n(totals.updated) +
         ", 无需更新 " + n(totals.no_update) + ", 失败 " + n(totals.failed) + ") | " + rate_text +
         " 条/秒";
}

ProgressLine::ProgressLine(common::Clock& clock, Figures figures, Write write)
    : clock_(clock), figures_(std::move(figures)), write_(std::move(write)) {}

void ProgressLine::tick() {
  double now = clock_.now();
  {
    common::MutexLock lock(mutex_);
    // After a renewal at 10.0 a tick at 10.2 returns here and one at 10.25 goes on.
    if (renewed_at_ != 0 && now - renewed_at_ < kInterval) return;
    // Claimed before the figures are fetched, so a second thread ticking meanwhile returns above
    // instead of fetching them again.
    renewed_at_ = now;
  }
  std::string text = progress_text(figures_());
  {
    common::MutexLock lock(mutex_);
    text_ = std::move(text);
  }
  // Called with mutex_ released, because clear and draw lock it themselves.
  common::Logger::instance().beside_status({});
}

void ProgressLine::clear() {
  common::MutexLock lock(mutex_);
  if (!shown_) return;
  write_(kClearLine);
  shown_ = false;
}

void ProgressLine::draw() {
  common::MutexLock lock(mutex_);
  if (text_.empty()) return;
  write_(text_);
  shown_ = true;
}

void write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace report
