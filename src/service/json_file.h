#pragma once

#include <filesystem>

#include "common/json.h"

namespace service {

/// Reads a configuration file as JSON in UTF-8 or, when that fails for any
/// reason (a byte-order mark included), in GBK. Throws common::Failure with
/// the reason of the GBK attempt when both fail.
common::Json read_json_utf8_or_gbk(const std::filesystem::path& path);

/// Replaces a configuration file, all at once, by UTF-8 JSON indented by four
/// spaces with non-ASCII characters unescaped; the file's permission bits are
/// kept. Throws common::Failure when it cannot.
void write_json_file(const std::filesystem::path& path, const common::Json& value);

}  // namespace service
