#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
/// accepts).
common::Json read_config_file(const std::string& path);

/// The bytes of the configuration file, as read_config_file reads them
/// (the same refusals of what is no regular file or is too large).
std::string read_config_bytes(const std::string& path);

/// The document `bytes` hold, read as read_config_file reads the file at
/// `path` (size, UTF-8, JSON and its limits); throws what it would throw
/// for a file holding them.
common::Json parse_config_bytes(const std::string& path, std::string_view bytes);

}  // namespace app
