#pragma once

#include <mutex>
#include <string>

namespace testing_support {

/// Sends the process's standard error stream into a pipe while the object
/// lives; `so_far` drains the pipe without waiting and returns everything
/// written since the capture began. A writer blocks once the pipe is full,
/// so read it at least every 64 KiB.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string so_far();

 private:
  std::mutex mutex_;
  std::string text_;  // guarded by mutex_
  int read_end_ = -1;
  int saved_ = -1;
};

}  // namespace testing_support
