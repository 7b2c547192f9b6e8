#pragma once

#include <string>

#include "config/settings.h"

namespace config {

/// `path` as the configuration file at `config_path` means it: an absolute
/// path as it is, a relative one taken from the configuration file's folder,
/// so that every run of one configuration finds the same files wherever it
/// is started from. An empty path stays empty (it switches a file off), and
/// without a configuration file every path stays as it is.
std::string beside_configuration(const std::string& config_path, const std::string& path);

/// Takes every path key of `settings` (`state_file`,
/// `proxy_pool.proxy_txt_path`) from the folder of the configuration file at
/// `config_path`, once, as the configuration is read.
void resolve_paths(Settings& settings, const std::string& config_path);

}  // namespace config
