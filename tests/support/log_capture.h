#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common/logger.h"

namespace testing_support {

struct LogRecord {
  common::Level level;
  std::string message;
};

/// Captures the console logger's records for the lifetime of the object and
/// sets the threshold (DEBUG unless told otherwise); restores both after.
class LogCapture {
 public:
  explicit LogCapture(common::Level threshold = common::Level::kDebug);
  ~LogCapture();

  std::vector<LogRecord> records() const;
  std::vector<std::string> messages(common::Level level) const;
  /// Whether a record of that level has exactly this message.
  bool has(common::Level level, const std::string& message) const;
  /// Whether any record of that level contains `part`.
  bool has_containing(common::Level level, const std::string& part) const;
  /// How many records of that level have exactly this message.
  int count(common::Level level, const std::string& message) const;
  /// All lines as written (for the line format).
  std::vector<std::string> lines() const;

 private:
  common::Level saved_threshold_;
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;  // guarded by mutex_
  std::vector<std::string> lines_;  // guarded by mutex_
};

}  // namespace testing_support
