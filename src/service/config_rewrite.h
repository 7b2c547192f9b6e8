#pragma once

#include <filesystem>
#include <string_view>

namespace service {

/// Where a rewrite of the configuration went.
struct ConfigRewrite {
  /// The file replaced: the path as given, or a symbolic link's final target.
  std::filesystem::path file;
  std::filesystem::path backup;  // `file` + ".bak", holding what the file held
};

/// Replaces the configuration file at `path` by `bytes`, provided it still
/// holds `as_read` (the bytes its document was read from). A symbolic link
/// is written through: its final target is replaced, and the backup lies
/// beside that target. First `file` + ".bak" is replaced (never followed
/// when it is a link) by a copy of the file as it was, then the file by
/// `bytes`, each written beside its target and renamed over it; both get
/// the file's owner, group and permission bits.
/// Throws common::Failure, before anything is changed, when the file has
/// changed since it was read, is no regular file, or the new files cannot
/// be written or given the file's owner and group.
ConfigRewrite rewrite_config_file(const std::filesystem::path& path, std::string_view as_read,
                                  std::string_view bytes);

}  // namespace service
