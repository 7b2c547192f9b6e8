#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/logger.h"
#include "common/mutex.h"
#include "report/counters.h"

namespace report {

/// What the progress line shows.
struct ProgressFigures {
  std::int64_t pages_done = 0;
  std::int64_t pages_known = 0;  // queued so far, done ones included
  Totals totals;
  double seconds = 0;  // since the run began
};

/// The figures of a run that began `seconds` ago with `pages_queued` pages
/// queued so far (a page put on the queue from outside the run is known
/// once it is done).
ProgressFigures progress_figures(const Counters& counters, std::int64_t pages_queued,
                                 double seconds);

/// The text of the progress line, without line breaks: pages, records
/// posted (success and failure), the outcome counts and posted records per
/// second.
std::string progress_text(const ProgressFigures& figures);

/// A progress line on the terminal's standard error, below the log records:
/// the logger clears it before each record and draws it after (see
/// common::Logger::set_status_line); `tick` renews its figures a few times a
/// second at most. Safe for several threads.
class ProgressLine : public common::Logger::StatusLine {
 public:
  /// Seconds between two renewals of the figures.
  static constexpr double kInterval = 0.25;

  using Figures = std::function<ProgressFigures()>;
  using Write = std::function<void(std::string_view)>;

  /// `figures` is asked outside the logger's lock (it may take other locks);
  /// `write` sends text to the terminal.
  ProgressLine(common::Clock& clock, Figures figures, Write write);

  /// Renews the figures and redraws the line when the last renewal is at
  /// least kInterval old; otherwise does nothing.
  void tick();

  void clear() override;
  void draw() override;

 private:
  common::Clock& clock_;
  Figures figures_;
  Write write_;
  common::Mutex mutex_;
  double renewed_at_ GUARDED_BY(mutex_) = 0;  // 0: never
  std::string text_ GUARDED_BY(mutex_);
  bool shown_ GUARDED_BY(mutex_) = false;  // the line is on the terminal
};

/// Keeps a status line set on the logger while it lives.
class StatusLineSet {
 public:
  explicit StatusLineSet(common::Logger::StatusLine& line) {
    common::Logger::instance().set_status_line(&line);
  }
  ~StatusLineSet() { common::Logger::instance().set_status_line(nullptr); }
  StatusLineSet(const StatusLineSet&) = delete;
  StatusLineSet& operator=(const StatusLineSet&) = delete;
};

/// Writes to the standard error stream at once.
void write_stderr(std::string_view text);

}  // namespace report
