#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/files.h"
#include "common/mutex.h"
#include "source/source_entry.h"
#include "state/page_events.h"
#include "state/run_paging.h"
#include "state/run_state.h"

namespace state {

/// A page whose feed request failed in this many runs no longer holds its
/// source unfinished.
inline constexpr std::int64_t kGiveUpAfterRuns = 3;

/// Keeps the state file up to date while a run goes on: which pages of each
/// source have their end, which failed, and whether a source completed.
/// The file is replaced all at once, at most about once a second while
/// pages end and always at the start and the end of the run, so a process
/// killed at any moment leaves the last good state. A file that cannot be
/// written is a WARNING (once) and the run goes on.
///
/// Thread-safety: every operation is safe from any thread.
class StateTracker : public PageEvents {
 public:
  /// `sources` are the run's entries, whose URLs as configured key the state.
  StateTracker(std::string path, const std::vector<source::SourceEntry>& sources,
               common::Files& files, common::Clock& clock);

  /// The run started at `run_started` takes every source with a URL, from
  /// `state` as loaded from the file: sources in `resumed` keep their
  /// progress and the start of the run that left them unfinished, the others
  /// start over. Writes the file.
  void begin(RunState state, double run_started, const std::set<std::size_t>& resumed)
      EXCLUDES(mutex_);
  void page_done(const source::CollectTask& task, bool delivered) override EXCLUDES(mutex_);
  /// The run is over: `stopped` when it ended before its pages did (an
  /// interrupt, a site that stayed down), which leaves every source
  /// unfinished. Otherwise a failed page is given up (WARNING) once it has
  /// failed in `kGiveUpAfterRuns` runs or lies past the page count its feed
  /// announced in this run, and a source without a failed page left
  /// completed (a resumed one as of the start of the run that left it
  /// unfinished), unless its paging was capped at the page limit or a page
  /// of its changed records failed. Writes the file; later pages change
  /// nothing. Nothing before `begin`. Returns the pages given up, per source.
  std::map<std::size_t, std::vector<std::int64_t>> finish(bool stopped,
                                                          const RunPaging& paging = {})
      EXCLUDES(mutex_);

 private:
  struct Progress {
    std::set<std::int64_t> ended_ahead;  // pages ended beyond `done_through`
    std::set<std::int64_t> failed;       // pages that failed in this run
    bool changed_failed = false;         // a page of the changed records failed
  };
  void write(bool always) REQUIRES(mutex_);
  SourceState& state_of(std::size_t source) REQUIRES(mutex_);

  const std::string path_;
  const std::vector<source::SourceEntry>& sources_;
  common::Files& files_;
  common::Clock& clock_;
  common::Mutex mutex_;
  RunState state_ GUARDED_BY(mutex_);
  std::map<std::size_t, Progress> progress_ GUARDED_BY(mutex_);
  double run_started_ GUARDED_BY(mutex_) = 0;
  double last_write_ GUARDED_BY(mutex_) = 0;
  bool begun_ GUARDED_BY(mutex_) = false;
  bool finished_ GUARDED_BY(mutex_) = false;
  bool write_failed_ GUARDED_BY(mutex_) = false;
};

}  // namespace state
