#include "config/config_paths.h"

#include <filesystem>

namespace config {

std::string beside_configuration(const std::string& config_path, const std::string& path) {
  if (path.empty() || config_path.empty()) return path;
  std::filesystem::path given(path);
  if (given.is_absolute()) return path;
  std::filesystem::path folder = std::filesystem::path(config_path).parent_path();
  if (folder.empty()) return path;
  return (folder / given).lexically_normal().string();
}

void resolve_paths(Settings& settings, const std::string& config_path) {
  if (settings.state_file) {
    settings.state_file = beside_configuration(config_path, *settings.state_file);
  }
  settings.proxy_pool.file_path = beside_configuration(config_path, settings.proxy_pool.file_path);
}

}  // namespace config
