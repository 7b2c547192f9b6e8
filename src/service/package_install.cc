#include "service/package_install.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

namespace service {

namespace fs = std::filesystem;

namespace {

bool access_allows_writing(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

bool listed_in(const fs::path& file_list, const fs::path& program_path) {
  std::ifstream list(file_list);
  std::string line;
  while (std::getline(list, line)) {
    if (line == program_path.string()) return true;
  }
  return false;
}

}  // namespace

bool installed_by_package(const fs::path& program_path, const PackageLayout& layout) {
  if (program_path.empty()) return false;
  std::error_code ignored;
  const fs::path program = fs::weakly_canonical(program_path, ignored);
  if (program.parent_path() != fs::weakly_canonical(layout.bin_dir, ignored)) return false;
  const auto& writable = layout.writable ? layout.writable : access_allows_writing;
  // The update writes beside the program too (its configuration).
  bool replaceable = writable(program) && writable(program.parent_path());
  return !replaceable || listed_in(layout.file_list, program);
}

std::vector<std::string> package_upgrade_advice(const std::string& version) {
  return {
      "本程序由软件包安装，不会自动更新。请用 apt 升级:",
      "  sudo apt update && sudo apt install --only-upgrade maccms-collector",
      "或下载 v" + version + " 的 .deb 软件包后安装:",
      "  sudo apt install ./maccms-collector_" + version + "_*.deb",
  };
}

}  // namespace service
