/*
 * Works out where a run's state file lies and loads it. state_path_for passes a configured path
 * through as it stands and otherwise lets default_state_path derive one from the configuration's
 * path. load_state_file reads the file whole, parses it and turns it into a RunState; an exception
 * from any of those three steps lands in one handler, so a bad file costs the remembered progress
 * but does not stop the run.
 */
#include "state/state_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/failure.h"
#include "common/logger.h"

namespace state {

namespace {

// A state of thousands of sources with their failed pages stays far below.
constexpr std::uintmax_t kLargestState = std::uintmax_t{16} << 20;

std::string read_whole(const std::string& path) {
  std::error_code error;
  // On error file_size returns the largest value, which would pass for a file too large; the error
  // check leaves such a path to the open below, which reports the cause.
  if (std::filesystem::file_size(path, error) > kLargestState && !error) {
    throw common::Failure(common::FailureKind::kLimit, "状态文件过大");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw common::system_failure(path, errno);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string without_final_slash(std::filesystem::path path) {
  // Normalising keeps a final slash, so /a/b/ and /a/b would compare unequal; the root / stays
  // whole.
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string default_state_path(const std::string& config_path, const PackageFolders& package) {
  std::string base = config_path;
  // A name without this ending stays whole: x.conf becomes x.conf.state.json.
  if (base.ends_with(".json")) base.resize(base.size() - 5);
  std::string state = base + ".state.json";
  if (package.state_root.empty() || package.configurations.empty()) return state;
  // The configuration's real folder, reached by whatever path or link.
  std::error_code error;
  std::filesystem::path folder = std::filesystem::weakly_canonical(
      std::filesystem::absolute(config_path).parent_path(), error);
  if (error || without_final_slash(folder) != without_final_slash(package.configurations)) {
    return state;
  }
  std::filesystem::path name = std::filesystem::path(base).filename();
  return (std::filesystem::path(package.state_root) / name / name).string() + ".state.json";
}

std::string state_path_for(const std::optional<std::string>& state_file,
                           const std::string& config_path, const PackageFolders& package) {
  if (state_file) return *state_file;
  if (config_path.empty()) return "";
  return default_state_path(config_path, package);
}

RunState load_state_file(const std::string& path) {
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) return {};
  try {
    return read_state(common::parse_json(read_whole(path)));
  } catch (const std::exception& failure) {
    std::string aside = path + ".corrupt";
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    common::log_warning("状态文件无法读取，已改名为 " + aside +
                        " 并从头开始: " + common::describe(failure));
    return {};
  }
}

}  // namespace state
