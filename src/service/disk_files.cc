/*
 * Replaces files as a whole and carries over the old file's permission bits.
 */
#include "service/disk_files.h"

#include <sys/stat.h>

#include "service/atomic_file.h"

namespace service {

void DiskFiles::replace_file(const std::string& path, std::string_view text) {
  struct stat info {};
  // When stat fails, as for a file not there yet, the mode is 0644.
  mode_t mode = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
  AtomicFile file(path);
  file.write(text);
  file.set_mode(mode);
  file.commit();
}

common::Files& disk_files() {
  static DiskFiles files;
  return files;
}

}  // namespace service
