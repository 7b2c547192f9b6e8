#pragma once

#include <optional>
#include <string>

#include "common/clock.h"

namespace state {

/// One run at a time per state file: an exclusive `flock` on the file
/// beside it, `state_path` + ".lock" (the state file itself is replaced by
/// renaming, which would leave a lock on the old file). The kernel releases
/// the lock when the process ends, however it ends. The lock file holds the
/// process id of its holder.
class RunLock {
 public:
  /// Takes the lock, trying again for up to `wait_seconds`. When another
  /// process holds it, nullopt with that process's id in `holder` (as its
  /// file tells it). Throws common::Failure when the lock file cannot be
  /// opened (a symbolic link in its place is never followed).
  static std::optional<RunLock> take(const std::string& state_path, double wait_seconds,
                                     common::Clock& clock, std::string& holder);

  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  ~RunLock();

 private:
  explicit RunLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace state
