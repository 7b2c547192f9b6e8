/*
 * Opens files and moves whole byte sequences through POSIX descriptors, turning failed system
 * calls into exceptions that carry the path; the read and write loops leave the descriptor open
 * for their caller.
 */
#include "service/file_io.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "common/failure.h"

namespace service {

UniqueFd open_for_reading(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) throw common::system_failure(path, errno);
  return file;
}

std::string read_all(int fd, const std::filesystem::path& path) {
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the call before it transferred anything, so calling again loses and
    // repeats no bytes.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw common::system_failure(path, errno);
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw common::system_failure(path, errno);
    // write may take fewer bytes than offered: of 10 offered and 4 taken, the last 6 go into the
    // next round.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace service
