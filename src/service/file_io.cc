/*
 * Opens files for reading and writes whole buffers, retrying a write that a signal interrupted.
 */
#include "service/file_io.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "common/failure.h"

namespace service {

UniqueFd open_for_reading(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) throw common::system_failure(path, errno);
  return file;
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw common::system_failure(path, errno);
    // write may take just a part: if 4 of 10 bytes went out, the next pass sends the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace service
