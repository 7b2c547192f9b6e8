/*
 * Writes, reads and stats files on disk, so that a test can create a file with exact permission
 * bits and check the bits of another.
 */
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/files.h"

namespace service_testing {

namespace fs = std::filesystem;

/// Files with their permission bits, for the tests of deployment and copying.
inline void write_file(const fs::path& path, std::string_view bytes, mode_t mode = 0644) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Closing first makes a failed flush show in `file`; chmod then sets `mode` exactly, whatever
  // the umask left at creation.
  if (!file || ::chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

inline std::string read_file(const fs::path& path) { return testing_support::read_file(path); }

inline mode_t mode_of(const fs::path& path) {
  struct stat info {};
  // lstat describes a symbolic link itself, not its target.
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
  // Drops the file type: 0100644 gives 0644.
  return info.st_mode & 07777;
}

}  // namespace service_testing
