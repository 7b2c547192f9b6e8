#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/mutex.h"

namespace common {

enum class Level { kDebug = 10, kInfo = 20, kWarning = 30, kError = 40, kCritical = 50 };

/// The level name written in a record: DEBUG, INFO, WARNING, ERROR, CRITICAL.
std::string_view level_name(Level level);

/// Looks up a threshold by name after upper-casing it (no trimming):
/// DEBUG, INFO, WARNING/WARN, ERROR, CRITICAL/FATAL, and NOTSET (which
/// writes WARNING and ERROR). Unknown names give nullopt.
std::optional<Level> threshold_for_name(std::string_view name);

/// The process-wide console logger `main`: one line per record on the
/// standard error stream, "%Y-%m-%d %H:%M:%S - LEVEL - message", with the
/// message's control characters escaped (common::append_escaped_controls), line
/// breaks included. Records below the threshold are dropped; each record is
/// written whole, whatever the number of writing threads.
class Logger {
 public:
  /// Receives every record that passes the threshold, one at a time: the
  /// message as written (escaped) and the formatted line.
  using Sink =
      std::function<void(Level level, const std::string& message, const std::string& line)>;

  static Logger& instance();

  void set_threshold(Level level) { threshold_.store(level); }
  Level threshold() const { return threshold_.load(); }
  bool enabled(Level level) const { return level >= threshold_.load(); }

  void write(Level level, std::string_view message);

  /// Replaces the standard-error output (tests); an empty sink restores it.
  void set_sink(Sink sink);

  /// A line kept on the terminal below the records, such as a progress line.
  class StatusLine {
   public:
    virtual ~StatusLine() = default;
    virtual void clear() = 0;  // takes the line off the terminal
    virtual void draw() = 0;   // writes it again
  };

  /// While a status line is set, each record is written between its `clear`
  /// and its `draw`, under the logger's lock. Setting another (or nullptr)
  /// clears the one set before.
  void set_status_line(StatusLine* line);

  /// Runs `output` (another write to the terminal; nothing, to redraw the
  /// status line) as a record is written: under the lock, between `clear`
  /// and `draw` of the status line.
  void beside_status(const std::function<void()>& output);

 private:
  Logger() = default;

  friend class LogBatch;
  struct Batch;
  static Batch& this_thread_batch();

  // Writes (or keeps, in a batch) a record that needs no status line and no
  // sink, straight to the standard error stream; false when the record must
  // take the locked way.
  bool write_plain(const std::string& line);
  // Writes the lines this thread's batch kept.
  void write_kept(Batch& batch);
  // Writes text to the standard error stream.
  void write_out(std::string_view text) REQUIRES_SHARED(output_);
  // Sets plain_ after a change of sink or status line.
  void note_plain() REQUIRES(output_);

  std::atomic<Level> threshold_{Level::kInfo};
  // Held by every write to the standard error stream. Plain records share
  // it: one write() of at most PIPE_BUF bytes is never split, so such records
  // cannot interleave and need not wait for each other. Every other write,
  // and a change of sink or status line, holds it alone.
  SharedMutex output_;
  Sink sink_ GUARDED_BY(output_);
  StatusLine* status_line_ GUARDED_BY(output_) = nullptr;
  // No sink and no status line. Changed under output_ held alone; a batch
  // reads it without the lock to keep a line, and its lines are written
  // under the lock as the output then is.
  std::atomic<bool> plain_{true};
};

/// While one lives, the plain records this thread writes (standard error,
/// no sink, no status line) are kept and leave together when it ends, in one
/// write() where they fit: a stretch of work that logs several lines then
/// costs one system call, not one a line. Records never split, and a thread's
/// records keep their order; the batch leaves early rather than pass PIPE_BUF
/// bytes. A batch inside another joins it. A batch must not span a wait (a
/// request, a pause): its lines would show only after the wait.
class LogBatch {
 public:
  LogBatch();
  ~LogBatch();
  LogBatch(const LogBatch&) = delete;
  LogBatch& operator=(const LogBatch&) = delete;
};

inline void log_debug(std::string_view message) {
  Logger::instance().write(Level::kDebug, message);
}
inline void log_info(std::string_view message) { Logger::instance().write(Level::kInfo, message); }
inline void log_warning(std::string_view message) {
  Logger::instance().write(Level::kWarning, message);
}
inline void log_error(std::string_view message) {
  Logger::instance().write(Level::kError, message);
}
inline bool debug_enabled() { return Logger::instance().enabled(Level::kDebug); }

}  // namespace common
