#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace service {

/// Owns an open file descriptor and closes it once.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  /// Closes now; false when close reported an error (a write may be lost).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

/// Opens a file for reading; throws common::Failure when it cannot.
UniqueFd open_for_reading(const std::filesystem::path& path);

/// Reads to the end; throws common::Failure (naming `path`) on an error.
std::string read_all(int fd, const std::filesystem::path& path);

/// Writes all of `bytes`; throws common::Failure (naming `path`) on an error.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& path);

}  // namespace service
