#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cms/secrets.h"
#include "common/clock.h"
#include "common/files.h"
#include "source/source_entry.h"
#include "state/page_events.h"
#include "state/resume_point.h"
#include "state/state_file.h"
#include "state/state_tracker.h"

namespace state {

/// The state of one run from its start to its end: where the state file
/// lies, the last run's state read at the start (the windows of
/// `hours: "auto"` sources, the sources that go on where it stopped) and,
/// when the run posts, every page that ends kept in the file until the
/// run's last write.
///
/// Thread-safety: `begin` is called on the run's thread before any worker
/// exists; `page_events` and `finish` are safe from any thread after that.
class StateKeeper {
 public:
  /// `state_file` as configured: set, the file (empty: none); not set, the
  /// default of the configuration at `config_path` (`default_state_path`;
  /// empty: none).
  /// `tracks` is false for a run
  /// that posts nothing: a dry run only reads the state. `sources`, whose
  /// automatic windows `begin` sets, outlives this; `mask` hides the receive
  /// password where a source is named by its URL.
  StateKeeper(std::vector<source::SourceEntry>& sources,
              const std::optional<std::string>& state_file, const std::string& config_path,
              const PackageFolders& package, bool tracks, const cms::SecretMask& mask,
              common::Files& files, common::Clock& clock);

  /// The state file; empty when the run keeps none.
  const std::string& path() const { return path_; }
  /// Told of every page that ends; null when the run keeps no state or
  /// posts nothing.
  PageEvents* page_events() { return tracker_.get(); }

  /// Reads the last run's state for the run started at `started`: sets the
  /// automatic windows and returns the sources that go on where it stopped
  /// (only with `resume`); then starts tracking pages. Each step is logged.
  std::map<std::size_t, ResumePoint> begin(double started, bool resume);
  /// The run is over (`stopped`: before its pages were done; `paging`: how
  /// far paging went); the file is written one last time. Returns the failed
  /// pages given up, per source (see StateTracker::finish). Nothing when no
  /// page is tracked.
  std::map<std::size_t, std::vector<std::int64_t>> finish(bool stopped,
                                                          const RunPaging& paging = {});

 private:
  /// A source in log lines: its name, else its masked URL.
  std::string source_name(std::size_t source) const;

  std::vector<source::SourceEntry>& sources_;
  const cms::SecretMask& mask_;
  std::string path_;
  std::unique_ptr<StateTracker> tracker_;
};

}  // namespace state
