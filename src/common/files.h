#pragma once

#include <string>
#include <string_view>

namespace common {

/// The files a run writes, behind one seam so that tests can watch them or
/// make them fail.
class Files {
 public:
  virtual ~Files() = default;
  /// Replaces the file at `path`, all at once, by `text`, keeping its
  /// permission bits (a new file gets rw-r--r--). Throws common::Failure
  /// when it cannot.
  virtual void replace_file(const std::string& path, std::string_view text) = 0;
};

}  // namespace common
