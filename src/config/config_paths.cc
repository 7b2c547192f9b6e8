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

}  // namespace config
