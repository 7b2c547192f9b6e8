#pragma once

#include <string>

namespace service {

/// Copies the tree under `source_dir` over `target_dir`, entry by entry in
/// the order of the directory listing. A directory (a link to one included)
/// is created in the target when missing and copied into; anything else
/// replaces the target's file of that name as a whole (see AtomicFile),
/// keeping its permission bits and access and modification times. Nothing
/// in the target is deleted. A directory of the target that is a symbolic
/// link is refused, so nothing is written outside `target_dir`.
/// Throws on the first failure; what was copied before it stays.
void copy_files(const std::string& source_dir, const std::string& target_dir);

}  // namespace service
