/*
 * Points the process-wide logger at a sink that files each record twice under one mutex: as level
 * and message, and as the written line. The queries by level search a copy taken by records(), so
 * a test can ask while other threads still log. The constructor installs threshold and sink, the
 * destructor undoes them.
 */
#include "support/log_capture.h"

#include <cstdio>
#include <cstdlib>

namespace testing_support {

LogCapture::LogCapture(common::Level threshold)
    : saved_threshold_(common::Logger::instance().threshold()) {
  common::Logger::instance().set_threshold(threshold);
  common::Logger::instance().set_sink(
      [this](common::Level level, const std::string& message, const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex_);
        // COLLECTOR_TEST_ECHO_LOG=1 shows the captured records while debugging a test.
        if (std::getenv("COLLECTOR_TEST_ECHO_LOG")) std::fputs(line.c_str(), stderr);
        records_.push_back({level, message});
        lines_.push_back(line);
      });
}

LogCapture::~LogCapture() {
  // The sink holds `this`, so it goes before the members it writes to are destroyed.
  common::Logger::instance().set_sink({});
  common::Logger::instance().set_threshold(saved_threshold_);
}

std::vector<LogRecord> LogCapture::records() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return records_;
}

std::vector<std::string> LogCapture::messages(common::Level level) const {
  std::vector<std::string> out;
  for (const auto& record : records()) {
    if (record.level == level) out.push_back(record.message);
  }
  return out;
}

bool LogCapture::has(common::Level level, const std::string& message) const {
  return count(level, message) > 0;
}

bool LogCapture::has_containing(common::Level level, const std::string& part) const {
  // The loop keeps the copy alive and holds no lock.
  for (const auto& record : records()) {
    if (record.level == level && record.message.find(part) != std::string::npos) return true;
  }
  return false;
}

int LogCapture::count(common::Level level, const std::string& message) const {
  int n = 0;
  for (const auto& record : records()) {
    // The whole message must be equal: "retry" does not count "retry 2", which has_containing()
    // would find.
    if (record.level == level && record.message == message) ++n;
  }
  return n;
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return lines_;
}

}  // namespace testing_support
