#include "common/logger.h"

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

void Logger::set_sink(Sink sink) {
  MutexLock lock(mutex_);
  sink_ = std::move(sink);
}

void Logger::set_status_line(StatusLine* line) {
  MutexLock lock(mutex_);
  if (status_line_) status_line_->clear();
  status_line_ = line;
}

void Logger::beside_status(const std::function<void()>& output) {
  MutexLock lock(mutex_);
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

void Logger::write(Level level, std::string_view message) {
  if (!enabled(level)) return;
  std::string_view stamp = time_stamp();
  // Messages carry titles and replies from other sites: escaping their
  // control characters keeps each record one line and the terminal untouched.
  std::string shown = escape_controls(message);
  std::string line;
  line.reserve(shown.size() + 40);
  line.append(stamp).append(" - ").append(level_name(level)).append(" - ").append(shown);
  line += '\n';

  MutexLock lock(mutex_);
  if (status_line_) status_line_->clear();
  if (sink_) {
    sink_(level, shown, line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if (status_line_) status_line_->draw();
}

}  // namespace common
