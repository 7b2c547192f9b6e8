/*
 * Copies one directory tree over another, recursing into directories and passing every other entry
 * through an AtomicFile. An error throws out of the whole recursion, and the file being written at
 * that moment leaves its target as it was.
 */
#include "service/file_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/failure.h"
#include "service/atomic_file.h"
#include "service/file_io.h"

namespace service {

namespace fs = std::filesystem;

namespace {

void copy_file_whole(const fs::path& source, const fs::path& target) {
  UniqueFd input = open_for_reading(source);
  struct stat info {};
  // Asked of the open descriptor, so the mode and times belong to the very file being read.
  if (::fstat(input.get(), &info) != 0) throw common::system_failure(source, errno);
  AtomicFile output(target);
  std::vector<char> buffer(64 * 1024);
  while (true) {
    ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw common::system_failure(source, errno);
    if (count == 0) break;
    output.write(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
  output.set_mode(info.st_mode & 07777);
  // Must follow the last write, which would otherwise move the modification time again.
  output.set_times(info.st_atim, info.st_mtim);
  output.commit();
}

void copy_tree(const fs::path& source, const fs::path& target) {
  for (const auto& entry : fs::directory_iterator(source)) {
    fs::path destination = target / entry.path().filename();
    if (entry.is_directory()) {
      // Checked before create_directory, which accepts a link to an existing directory without an
      // error; the recursion would then write through the link.
      if (fs::is_symlink(destination)) {
        throw common::Failure(common::FailureKind::kUntrusted,
                              "'" + destination.string() + "' 是符号链接，拒绝通过它复制文件");
      }
      fs::create_directory(destination);
      copy_tree(entry.path(), destination);
    } else {
      copy_file_whole(entry.path(), destination);
    }
  }
}

}  // namespace

void copy_files(const std::string& source_dir, const std::string& target_dir) {
  copy_tree(source_dir, target_dir);
}

}  // namespace service
