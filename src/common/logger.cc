#include "common/logger.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "common/text.h"

namespace common {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::kDebug:
      return "DEBUG";
    case Level::kInfo:
      return "INFO";
    case Level::kWarning:
      return "WARNING";
    case Level::kError:
      return "ERROR";
    case Level::kCritical:
      return "CRITICAL";
  }
  return "INFO";
}

std::optional<Level> threshold_for_name(std::string_view name) {
  std::string upper;
  for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (upper == "DEBUG") return Level::kDebug;
  if (upper == "INFO") return Level::kInfo;
  if (upper == "WARNING" || upper == "WARN" || upper == "NOTSET") return Level::kWarning;
  if (upper == "ERROR") return Level::kError;
  if (upper == "CRITICAL" || upper == "FATAL") return Level::kCritical;
  return std::nullopt;
}

Logger& Logger::instance() {
  static Logger logger;
  return logger;
}

void Logger::note_plain() { plain_.store(!sink_ && !status_line_, std::memory_order_relaxed); }

void Logger::set_sink(Sink sink) {
  WriterLock alone(output_);
  sink_ = std::move(sink);
  note_plain();
}

void Logger::set_status_line(StatusLine* line) {
  WriterLock alone(output_);
  if (status_line_) status_line_->clear();
  status_line_ = line;
  note_plain();
}

void Logger::beside_status(const std::function<void()>& output) {
  WriterLock alone(output_);
  if (status_line_) status_line_->clear();
  if (output) output();
  if (status_line_) status_line_->draw();
}

namespace {

// The local time of this second, formatted once per second and thread.
std::string_view time_stamp() {
  thread_local std::time_t stamped = -1;
  thread_local char stamp[32];
  thread_local std::size_t length = 0;
  std::time_t now = std::time(nullptr);
  if (now != stamped) {
    std::tm local{};
    localtime_r(&now, &local);
    length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    stamped = now;
  }
  return {stamp, length};
}

}  // namespace

// One write() call for the whole text where the stream takes it.
void Logger::write_out(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to report it
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

struct Logger::Batch {
  int depth = 0;
  std::string kept;  // whole lines, at most PIPE_BUF bytes
};

Logger::Batch& Logger::this_thread_batch() {
  thread_local Batch batch;
  return batch;
}

bool Logger::write_plain(const std::string& line) {
  if (line.size() > PIPE_BUF) return false;
  Batch& batch = this_thread_batch();
  if (batch.depth > 0) {
    // Kept lines take no lock: write_kept writes them the way the output is
    // then, and the workers need not pass the lock's reader count from core
    // to core for every line.
    if (!plain_.load(std::memory_order_relaxed)) return false;
    if (batch.kept.size() + line.size() > PIPE_BUF) write_kept(batch);
    batch.kept += line;
    return true;
  }
  ReaderLock shared(output_);
  if (!plain_.load(std::memory_order_relaxed)) return false;
  write_out(line);
  return true;
}

void Logger::write_kept(Batch& batch) {
  if (batch.kept.empty()) return;
  {
    ReaderLock shared(output_);
    if (plain_.load(std::memory_order_relaxed)) {
      write_out(batch.kept);
      batch.kept.clear();
      return;
    }
  }
  // A status line came since the lines were kept: they go around it.
  WriterLock alone(output_);
  if (status_line_) status_line_->clear();
  write_out(batch.kept);
  batch.kept.clear();
  if (status_line_) status_line_->draw();
}

void Logger::write(Level level, std::string_view message) {
  if (!enabled(level)) return;
  std::string_view stamp = time_stamp();
  // Messages carry titles and replies from other sites: escaping their
  // control characters keeps each record one line and the terminal untouched.
  // The line is formatted in this thread's buffer, which keeps its room from
  // line to line; nothing written from here logs again.
  thread_local std::string line;
  line.clear();
  line.append(stamp).append(" - ").append(level_name(level)).append(" - ");
  const std::size_t shown_at = line.size();
  append_escaped_controls(line, message);
  line += '\n';
  if (write_plain(line)) return;

  // The lines this thread kept come first.
  write_kept(this_thread_batch());
  WriterLock alone(output_);
  if (status_line_) status_line_->clear();
  if (sink_) {
    sink_(level, line.substr(shown_at, line.size() - 1 - shown_at), line);
  } else {
    write_out(line);
  }
  if (status_line_) status_line_->draw();
}

LogBatch::LogBatch() { ++Logger::this_thread_batch().depth; }

LogBatch::~LogBatch() {
  Logger::Batch& batch = Logger::this_thread_batch();
  if (--batch.depth == 0) Logger::instance().write_kept(batch);
}

}  // namespace common
