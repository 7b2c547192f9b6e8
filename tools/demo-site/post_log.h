#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace demo {

/// Writes every posted body to a file, one a line, so that a load client can
/// send the same posts again (a form body has no line break: its values are
/// URL-encoded); also the site's request log. Safe for several threads.
class PostLog {
 public:
  /// Throws std::runtime_error when `path` cannot be written.
  explicit PostLog(const std::string& path);

  void append(std::string_view body);

 private:
  std::mutex mutex_;
  std::ofstream file_;  // guarded by mutex_
};

}  // namespace demo
