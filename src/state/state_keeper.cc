/*
 * Ties the state file to one run. The constructor settles the path and creates a tracker for a run
 * that posts; begin loads the last state, uses it to set the windows and the resume points, then
 * hands it to the tracker, which finish closes. Without a tracker begin still reads and plans, but
 * no page is tracked.
 */
#include "state/state_keeper.h"

#include <set>

#include "report/report.h"
#include "state/run_start_plan.h"
#include "state/state_file.h"

namespace state {

StateKeeper::StateKeeper(std::vector<source::SourceEntry>& sources,
                         const std::optional<std::string>& state_file,
                         const std::string& config_path, const PackageFolders& package, bool tracks,
                         const cms::SecretMask& mask, common::Files& files, common::Clock& clock)
    : sources_(sources), mask_(mask) {
  path_ = state_path_for(state_file, config_path, package);
  if (!path_.empty() && tracks) {
    tracker_ = std::make_unique<StateTracker>(path_, sources_, files, clock);
  }
}

std::map<std::size_t, ResumePoint> StateKeeper::begin(double started, bool resume) {
  RunState last = path_.empty() ? RunState{} : load_state_file(path_);
  auto naming = [this](std::size_t source) { return source_name(source); };
  apply_auto_windows(last, sources_, started, naming);
  std::map<std::size_t, ResumePoint> resumed = plan_resume(last, sources_, resume, started, naming);
  if (tracker_) {
    std::set<std::size_t> kept;
    for (const auto& [source, point] : resumed) kept.insert(source);
    // The state is moved away here, so the window and resume steps, which read it, must come
    // first; sources in kept hold on to their earlier progress.
    tracker_->begin(std::move(last), started, kept);
  }
  return resumed;
}

std::map<std::size_t, std::vector<std::int64_t>> StateKeeper::finish(bool stopped,
                                                                     const RunPaging& paging) {
  if (!tracker_) return {};
  return tracker_->finish(stopped, paging);
}

std::string StateKeeper::source_name(std::size_t source) const {
  const source::SourceEntry& entry = sources_.at(source);
  return entry.name.empty() ? mask_(report::masked_url(entry.url)) : entry.name;
}

}  // namespace state
