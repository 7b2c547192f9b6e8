#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "service/file_io.h"

namespace service {

/// A replacement for `target` written under a temporary name in the same
/// directory and renamed over the target by `commit`. The target is thus
/// always either the old file or the whole new one, and a running
/// executable can be replaced (it keeps its old image). Without `commit`
/// the temporary file is removed. Every failure throws common::Failure.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view bytes);
  /// Owner and group of the new file (the temporary one starts as the process's).
  void set_owner(uid_t owner, gid_t group);
  /// Permission bits of the new file (the temporary one starts as rw-------).
  void set_mode(mode_t mode);
  /// Access and modification times of the new file.
  void set_times(const struct timespec& accessed, const struct timespec& modified);
  /// Flushes the new file to disk and renames it over the target.
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  UniqueFd file_;
};

}  // namespace service
