#pragma once

#include <filesystem>

namespace service {

/// A new private (rwx------) directory under `parent`, made for one update.
/// It is removed with everything under it when the object ends, unless
/// `remove` has done so already.
class TempDir {
 public:
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  /// Removes everything under the directory, deepest first, then the
  /// directory itself. Throws std::filesystem::filesystem_error.
  void remove();

 private:
  std::filesystem::path path_;
  bool removed_ = false;
};

}  // namespace service
