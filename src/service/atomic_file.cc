/*
 * Builds a file beside its target through one open descriptor, then renames it into place.
 * Content, owner, mode and times must all be set before `commit`, which closes that descriptor. A
 * non-empty `temporary_` marks a file not yet committed, and the destructor removes it.
 */
#include "service/atomic_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/failure.h"

namespace service {

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
  // A bare file name lies in the working folder: the temporary file too.
  std::string pattern = target_.has_parent_path() ? target_.parent_path().string() : ".";
  // For "/etc/a.json" the pattern is "/etc/.a.json.update-XXXXXX"; sharing the directory keeps the
  // rename within one file system.
  pattern.append("/.").append(target_.filename().string()).append(".update-XXXXXX");
  // `mkstemp` writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  file_ = UniqueFd(::mkstemp(name.data()));
  if (!file_.valid()) throw common::system_failure(target_, errno);
  temporary_ = name.data();
}

AtomicFile::~AtomicFile() {
  if (!temporary_.empty()) {
    file_.reset();
    ::unlink(temporary_.c_str());
  }
}

void AtomicFile::write(std::string_view bytes) { write_all(file_.get(), bytes, temporary_); }

// Changing the owner can clear the set-user-ID and set-group-ID bits, so call this before
// `set_mode`.
void AtomicFile::set_owner(uid_t owner, gid_t group) {
  if (::fchown(file_.get(), owner, group) != 0) {
    throw common::Failure(common::FailureKind::kSystem, "无法让 '" + target_.string() +
                                                            "' 保持属主 " + std::to_string(owner) +
                                                            " 和组 " + std::to_string(group) +
                                                            ": " + common::system_reason(errno));
  }
}

void AtomicFile::set_mode(mode_t mode) {
  if (::fchmod(file_.get(), mode) != 0) throw common::system_failure(temporary_, errno);
}

void AtomicFile::set_times(const struct timespec& accessed, const struct timespec& modified) {
  const struct timespec times[2] = {accessed, modified};
  if (::futimens(file_.get(), times) != 0) throw common::system_failure(temporary_, errno);
}

void AtomicFile::commit() {
  // Synced before the rename, so the target's name does not come to stand for data still
  // unwritten.
  if (::fsync(file_.get()) != 0 || !file_.close()) {
    throw common::system_failure(temporary_, errno);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw common::system_failure(target_, errno);
  }
  temporary_.clear();
}

}  // namespace service
