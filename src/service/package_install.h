#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace service {

/// Where the distribution's package puts the program and records its files.
/// The defaults are the real places; tests point them into a scratch folder.
struct PackageLayout {
  std::filesystem::path bin_dir = "/usr/bin";
  /// dpkg's list of the package's files.
  std::filesystem::path file_list = "/var/lib/dpkg/info/maccms-collector.list";
  /// Whether this process may replace the file; empty: access(2).
  std::function<bool(const std::filesystem::path&)> writable;
};

/// Whether the program at `program_path` came with the package: it lives in
/// the bin directory and either this process cannot replace it or dpkg lists
/// it (root can write anywhere, yet a file dpkg owns must be upgraded by dpkg).
bool installed_by_package(const std::filesystem::path& program_path, const PackageLayout& layout);

/// The lines telling the operator how to upgrade a package-installed program
/// to `version` with apt.
std::vector<std::string> package_upgrade_advice(const std::string& version);

}  // namespace service
