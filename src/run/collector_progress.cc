// The progress line of a run on a terminal: its figures and its renewal.
#include <algorithm>

#include "run/collector.h"

namespace run {

ProgressFigures MacCmsCollector::progress_figures() {
  ProgressFigures figures;
  for (const auto& [index, source] : counters_.sources()) figures.pages_done += source.pages;
  {
    std::lock_guard<std::mutex> guard(queued_mutex_);
    figures.pages_known = static_cast<std::int64_t>(queued_urls_.size());
  }
  // Tasks put on the queue from outside the run are known once done.
  figures.pages_known = std::max(figures.pages_known, figures.pages_done);
  figures.totals = counters_.snapshot();
  figures.seconds = options_.clock->now() - run_began_;
  return figures;
}

void MacCmsCollector::show_progress() {
  if (progress_) progress_->tick();
}

}  // namespace run
