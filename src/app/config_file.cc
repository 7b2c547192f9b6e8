#include "app/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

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

// Where the JSON reader met a syntax fault in `text`, as line and column
// (counting UTF-8 characters); none when the library reads it (the
// program's own reader refused it for another reason).
std::optional<std::pair<std::size_t, std::size_t>> syntax_place(std::string_view text) {
  std::size_t byte = 0;
  try {
    if (!common::Json::parse(text).is_discarded()) return std::nullopt;
  } catch (const common::Json::parse_error& error) {
    byte = std::min(error.byte, text.size() + 1);
  }
  // `byte` counts the characters read, the faulty one included.
  const std::size_t fault = byte == 0 ? 0 : byte - 1;
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < fault && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return std::pair{line, column};
}

}  // namespace

std::string syntax_error_line(const std::string& path, const common::Fatal& failure) {
  std::string line = "配置文件 " + path + " 格式不正确，请检查JSON语法";
  if (const auto* syntax = dynamic_cast<const ConfigSyntaxError*>(&failure)) {
    line += " (第 " + std::to_string(syntax->line()) + " 行第 " + std::to_string(syntax->column()) +
            " 列)";
  }
  return line;
}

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
    if (failure.kind() == FailureKind::kSyntax) {
      if (auto place = syntax_place(bytes)) {
        throw ConfigSyntaxError(failure, place->first, place->second);
      }
    }
    throw Fatal(failure);
  }
}

common::Json read_config_file(const std::string& path) {
  return parse_config_bytes(path, read_config_bytes(path));
}

}  // namespace app
