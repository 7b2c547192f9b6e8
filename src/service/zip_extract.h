#pragma once

#include <string>

#include "common/failure.h"

namespace service {

/// The file is not a ZIP archive that can be read, or a member's contents do
/// not match its stored size or CRC-32.
class InvalidArchive : public common::Failure {
 public:
  using common::Failure::Failure;
};

/// Unpacks every member of the ZIP archive at `zip_path` into the existing
/// directory `target_dir`: directories as directories, files with their
/// contents, their modification time and, for archives made on Unix, their
/// rwx permission bits (others get rw-r--r--).
///
/// Every member name is checked before anything is written: an absolute
/// name, a drive prefix, a ".." step or a symbolic-link member throws
/// common::Failure, so no file can land outside `target_dir`. A damaged
/// archive throws InvalidArchive (possibly after some members were written).
void extract_zip(const std::string& zip_path, const std::string& target_dir);

}  // namespace service
