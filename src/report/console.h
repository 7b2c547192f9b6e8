#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/mutex.h"
#include "report/counters.h"
#include "report/progress_line.h"
#include "report/report.h"

namespace report {

/// Ends the process with a status at once, once `out` and the standard
/// streams are flushed: no destructor runs and no thread is waited for.
std::function<void(int status)> exit_at_once(std::ostream& out);

/// The operator's side of a run: lines on the output (each written whole,
/// even from several workers), the echo of replies and dry-run lines, the
/// progress line on a terminal, the end-of-run report and the end of the
/// process. A closed output ends the process with status 1: nobody could
/// learn the run's outcome any more.
///
/// Thread-safety: writing, echoing and ticking the progress line are safe
/// from any thread; `show_progress` and `hide_progress` are called while no
/// worker runs.
class Console {
 public:
  /// `exit_process` ends the process with a status; `echo` tells whether
  /// echoed lines reach the output (off: only the report and notices do).
  Console(std::ostream& out, std::function<void(int status)> exit_process, bool echo);

  /// Writes one line (or raw text) to the output, whole.
  void print_line(const std::string& line) EXCLUDES(mutex_);
  void print_raw(const std::string& text) EXCLUDES(mutex_);
  /// A reply's message or a dry-run line: printed when echoing is on.
  void echo(const std::string& line) EXCLUDES(mutex_);
  /// Ends the process with `status`.
  void end_process(int status);

  /// Keeps a progress line below the log records until `hide_progress`.
  void show_progress(common::Clock& clock, ProgressLine::Figures figures,
                     ProgressLine::Write write);
  void hide_progress();
  /// Renews the progress line, when one is shown.
  void tick_progress();

  /// The statistics block (with `early_end`, when given, saying why the run
  /// ended early), then one line per source (when there are sources).
  void print_report(const Totals& totals, double elapsed_minutes,
                    const std::vector<SourceReport>& sources, std::string_view early_end = {});

 private:
  std::ostream& out_;
  std::function<void(int status)> exit_process_;
  const bool echo_;
  common::Mutex mutex_;  // serialises writes to `out_`
  // Set and reset while no worker runs.
  std::unique_ptr<ProgressLine> progress_;
  std::optional<StatusLineSet> progress_shown_;
};

}  // namespace report
