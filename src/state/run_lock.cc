#include "state/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "common/failure.h"

namespace state {

namespace {

// How often a waiting run tries the lock again.
constexpr double kRetrySeconds = 0.2;

std::string holder_of(int fd) {
  char text[32] = {};
  ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid = length > 0 ? std::string(text, static_cast<std::size_t>(length)) : "";
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid.empty() ? "?" : pid;
}

void write_own_pid(int fd) {
  std::string pid = std::to_string(::getpid()) + "\n";
  // The id is only shown to the next run; a failed write changes no lock.
  if (::ftruncate(fd, 0) != 0) return;
  [[maybe_unused]] ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
}

}  // namespace

std::optional<RunLock> RunLock::take(const std::string& state_path, double wait_seconds,
                                     common::Clock& clock, std::string& holder) {
  std::string path = state_path + ".lock";
  // Never through a link: a link planted there would have a run truncate
  // whatever file it points at.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw common::system_failure(path, errno);
  double deadline = clock.now() + wait_seconds;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      int error = errno;
      ::close(fd);
      throw common::system_failure(path, error);
    }
    if (clock.now() >= deadline) {
      holder = holder_of(fd);
      ::close(fd);
      return std::nullopt;
    }
    clock.sleep(kRetrySeconds);
  }
  write_own_pid(fd);
  return RunLock(fd);
}

RunLock::RunLock(RunLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace state
