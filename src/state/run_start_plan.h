#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "source/source_entry.h"
#include "state/resume_point.h"
#include "state/run_state.h"

namespace state {

/// How a source is named in log lines: its `name`, else its masked URL.
using SourceNaming = std::function<std::string(std::size_t source)>;

/// The sources the last run left unfinished, each with where it starts
/// again. With `resume` they are returned (INFO for each), each with the
/// window of the records changed since the start of the run that left it
/// unfinished (the whole hours until `now`, this run's start, plus one);
/// without, each is only told about (INFO with the page to resume from) and
/// none returned.
std::map<std::size_t, ResumePoint> plan_resume(const RunState& state,
                                               const std::vector<source::SourceEntry>& sources,
                                               bool resume, double now, const SourceNaming& naming);

/// Sets the window of every `hours: "auto"` source: the whole hours since
/// the start of the last run in which it completed, plus one, so that
/// nothing between two runs is missed; no window (INFO) when no such run is
/// known. `now` is the start of this run.
void apply_auto_windows(const RunState& state, std::vector<source::SourceEntry>& sources,
                        double now, const SourceNaming& naming);

}  // namespace state
