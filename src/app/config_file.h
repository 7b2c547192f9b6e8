#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "common/failure.h"
#include "common/json.h"

namespace app {

/// The largest configuration file read; real ones have a few kilobytes.
inline constexpr std::size_t kMaxConfigBytes = std::size_t{16} << 20;

/// Reads the configuration document: the file decoded as UTF-8 and parsed as
/// JSON with the key order kept. Throws common::Fatal: of kind kMissing when
/// there is no file, kSyntax when it is not valid JSON (a leading byte-order
/// mark or an object with more members than the JSON reader accepts
/// included), another kind for any other fault (a directory, a FIFO, a device
/// or anything else that is not a regular file, a file over kMaxConfigBytes,
/// no permission, bytes that are not UTF-8, nesting deeper than the reader
/// accepts). A syntax fault is a ConfigSyntaxError.
common::Json read_config_file(const std::string& path);

/// The bytes of the configuration file, as read_config_file reads them
/// (the same refusals of what is no regular file or is too large).
std::string read_config_bytes(const std::string& path);

/// The document `bytes` hold, read as read_config_file reads the file at
/// `path` (size, UTF-8, JSON and its limits); throws what it would throw
/// for a file holding them.
common::Json parse_config_bytes(const std::string& path, std::string_view bytes);

/// A configuration file that is not valid JSON because of a syntax fault at
/// a place of its text (not a byte-order mark or an object too wide).
class ConfigSyntaxError : public common::Fatal {
 public:
  ConfigSyntaxError(common::Failure failure, std::size_t line, std::size_t column)
      : Fatal(std::move(failure)), line_(line), column_(column) {}
  std::size_t line() const { return line_; }      // from 1
  std::size_t column() const { return column_; }  // characters from 1

 private:
  std::size_t line_;
  std::size_t column_;
};

/// The ERROR line of a configuration that is not valid JSON (a failure of
/// kind kSyntax): "配置文件 {path} 格式不正确，请检查JSON语法", followed by
/// " (第 {line} 行第 {column} 列)" for a ConfigSyntaxError.
std::string syntax_error_line(const std::string& path, const common::Fatal& failure);

}  // namespace app
