#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace service {

/// Where the distribution's package puts the program, and whether a file
/// there is the operator's to replace. The defaults are the real ones; tests
/// point the folder into a scratch folder and answer the question themselves.
struct PackageLayout {
  std::filesystem::path bin_dir = "/usr/bin";
  /// Whether the self-update may replace this file; empty: this process may
  /// write it (access(2)) and it is not root's. Root may write anywhere, yet
  /// a root-owned file in the package's folder is the package manager's.
  std::function<bool(const std::filesystem::path&)> replaceable;
};

/// Whether the program at `program_path` came with the package: it lives in
/// the bin folder and the self-update may not replace it or its folder.
bool installed_by_package(const std::filesystem::path& program_path, const PackageLayout& layout);

/// The lines telling the operator how to upgrade a package-installed program
/// to `version` with apt.
std::vector<std::string> package_upgrade_advice(const std::string& version);

}  // namespace service
