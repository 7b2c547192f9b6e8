#include "app/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/failure.h"
#include "common/text.h"

namespace app {

namespace {

using common::FailureKind;
using common::Fatal;

Fatal system_failure(const std::string& path) { return Fatal(common::system_failure(path, errno)); }

Fatal too_large(const std::string& path) {
  return Fatal(FailureKind::kLimit,
               "配置文件 '" + path + "' 超过 " + std::to_string(kMaxConfigBytes >> 20) + " MiB");
}

// Closes the descriptor on every path out of the reader.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// The file is opened without blocking, so that a FIFO or a device is refused
// at once instead of being waited on or read for ever.
std::string read_config_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) throw Fatal(FailureKind::kMissing, "配置文件 '" + path + "' 不存在");
    throw system_failure(path);
  }
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw system_failure(path);
  if (S_ISDIR(info.st_mode))
    throw Fatal(FailureKind::kSystem, "配置文件 '" + path + "' 是一个目录");
  if (!S_ISREG(info.st_mode)) {
    throw Fatal(FailureKind::kSystem, "配置文件 '" + path + "' 不是普通文件");
  }
  if (info.st_size > static_cast<off_t>(kMaxConfigBytes)) throw too_large(path);
  std::string content;
  char buffer[1 << 16];
  while (true) {
    ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw system_failure(path);
    if (count == 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
    // The file may grow while it is read.
    if (content.size() > kMaxConfigBytes) throw too_large(path);
  }
  return content;
}

common::Json parse_config_bytes(const std::string& path, std::string_view bytes) {
  if (bytes.size() > kMaxConfigBytes) throw too_large(path);
  if (!common::is_valid_utf8(bytes)) {
    throw Fatal(FailureKind::kForm, "配置文件 '" + path + "' 不是UTF-8编码的文本");
  }
  try {
    return common::parse_json(bytes);
  } catch (const common::Failure& failure) {
    throw Fatal(failure);
  }
}

common::Json read_config_file(const std::string& path) {
  return parse_config_bytes(path, read_config_bytes(path));
}

}  // namespace app
