#pragma once

#include <cstddef>
#include <string>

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

}  // namespace app
