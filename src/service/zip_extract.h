#pragma once

#include <string>

#include "common/failure.h"

namespace service {

/// Unpacks every member of the ZIP archive at `zip_path` into the existing
/// directory `target_dir`: directories as directories, files with their
/// contents, their modification time and, for archives made on Unix, their
/// rwx permission bits (others get rw-r--r--).
///
/// Every member name is checked before anything is written: an absolute
/// name, a drive prefix, a ".." step or a symbolic-link member throws
/// common::Failure of kind kUntrusted, so no file can land outside
/// `target_dir`. A file that is no readable ZIP archive, or a member whose
/// contents do not match its stored size or CRC-32, throws kind kArchive
/// (possibly after some members were written).
void extract_zip(const std::string& zip_path, const std::string& target_dir);

}  // namespace service
