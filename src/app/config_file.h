#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "common/json.h"

namespace app {

/// No file at the configuration path.
class ConfigMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The file is not valid JSON (a leading byte-order mark included).
class ConfigSyntax : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The largest configuration file read; real ones have a few kilobytes.
inline constexpr std::size_t kMaxConfigBytes = std::size_t{16} << 20;

/// Reads the configuration document: the file decoded as UTF-8 and parsed as
/// JSON with the key order kept. Throws ConfigMissing, ConfigSyntax (an object
/// with more members than the JSON reader accepts included), or
/// common::Failure for any other fault (a directory, a FIFO, a device or
/// anything else that is not a regular file, a file over kMaxConfigBytes, no
/// permission, bytes that are not UTF-8, nesting deeper than the reader
/// accepts).
common::Json read_config_file(const std::string& path);

}  // namespace app
