#include "service/disk_files.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "service/atomic_file.h"

namespace service {

namespace {

// What the process's umask leaves of rw-rw-rw-, the mode open(2) gives a new
// file. umask(2) can only read the mask by replacing it, which a thread
// creating a file at that moment would see: it is read from /proc instead,
// and without /proc a new file is rw-------.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
  }
  return 0600;
}

}  // namespace

void DiskFiles::replace_file(const std::string& path, std::string_view text) {
  struct stat info {};
  mode_t mode = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : new_file_mode();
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
