#pragma once

#include <filesystem>

namespace service {

/// Merges an unpacked package's `config.json` into the operator's one in
/// the program directory, when both exist, and removes the package's file so
/// that the copy does not bring it. The operator's file is read as UTF-8 or
/// GBK and written back as UTF-8; when it cannot be read at all it is kept
/// byte for byte and the package's file is dropped. An unreadable package
/// file counts as an empty object. Logs each case; throws when the merged
/// file cannot be written.
void merge_package_config(const std::filesystem::path& extract_dir,
                          const std::filesystem::path& program_dir);

}  // namespace service
