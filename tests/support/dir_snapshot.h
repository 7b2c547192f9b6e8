#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

#include "support/file_modes.h"

namespace service_testing {

/// What a test can see of one entry of a directory tree.
struct EntryState {
  char kind = 'f';  // f file, d directory, l link
  std::string content;
  mode_t mode = 0;
  long long mtime_ns = 0;

  bool operator==(const EntryState& other) const {
    return std::tie(kind, content, mode, mtime_ns) ==
           std::tie(other.kind, other.content, other.mode, other.mtime_ns);
  }
};

inline std::ostream& operator<<(std::ostream& out, const EntryState& state) {
  return out << state.kind << " mode " << std::oct << state.mode << std::dec << " mtime "
             << state.mtime_ns << " content '" << state.content << "'";
}

/// Every entry under `root` (by relative path) with its kind, contents, mode
/// and modification time: equal snapshots mean the tree was left untouched.
inline std::map<std::string, EntryState> snapshot(const fs::path& root) {
  std::map<std::string, EntryState> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    EntryState state;
    state.mode = info.st_mode & 07777;
    state.mtime_ns =
        static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    if (S_ISDIR(info.st_mode)) {
      state.kind = 'd';
    } else if (S_ISLNK(info.st_mode)) {
      state.kind = 'l';
      state.content = fs::read_symlink(entry.path()).string();
    } else {
      state.content = read_file(entry.path());
    }
    entries[fs::relative(entry.path(), root).string()] = state;
  }
  return entries;
}

}  // namespace service_testing
