/*
 * Tells a package-installed program by its resolved folder and by whether the file and that folder
 * may be replaced, and builds the upgrade advice for it.
 */
#include "service/package_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace service {

namespace fs = std::filesystem;

namespace {

// A path that cannot be examined counts as not replaceable, since both calls must succeed.
bool writable_and_not_roots(const fs::path& path) {
  struct stat info {};
  return ::access(path.c_str(), W_OK) == 0 && ::stat(path.c_str(), &info) == 0 && info.st_uid != 0;
}

}  // namespace

bool installed_by_package(const fs::path& program_path, const PackageLayout& layout) {
  if (program_path.empty()) return false;
  std::error_code ignored;
  // Links are resolved first, so a link elsewhere that points into the bin folder is judged by its
  // target.
  const fs::path program = fs::weakly_canonical(program_path, ignored);
  if (program.parent_path() != fs::weakly_canonical(layout.bin_dir, ignored)) return false;
  // An empty std::function tests as false, which selects the built-in rule.
  const auto& replaceable = layout.replaceable ? layout.replaceable : writable_and_not_roots;
  // The update writes beside the program too (its configuration).
  return !replaceable(program) || !replaceable(program.parent_path());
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
