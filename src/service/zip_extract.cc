/*
 * Unpacks a ZIP archive through libzip in two passes: extract_zip first turns each member into a
 * checked Entry, then writes directories and files from those entries. A bad name or a symbolic
 * link makes read_entry throw during the first pass, before anything is on disk. The archive
 * handle stays open through both passes, because extract_file opens members by the index kept in
 * Entry. A failure during the second pass leaves the members already written in place.
 */
#include "service/zip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/text.h"
#include "service/file_io.h"

namespace service {

namespace fs = std::filesystem;

namespace {

common::Failure invalid_archive(const std::string& reason) {
  return common::Failure(common::FailureKind::kArchive, "更新包不是有效的ZIP文件: " + reason);
}

common::Failure unsafe_member(const std::string& name, const char* what) {
  return common::Failure(common::FailureKind::kUntrusted,
                         "更新包中的成员 '" + name + "' " + what + "，拒绝解压");
}

struct ArchiveCloser {
  // zip_discard closes the archive without writing anything back, which suits one opened
  // read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct MemberCloser {
  void operator()(zip_file_t* member) const { zip_fclose(member); }
};
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

struct Entry {
  zip_uint64_t index = 0;
  fs::path relative;  // below the extraction directory
  bool directory = false;
  mode_t mode = 0644;
  std::optional<time_t> mtime;
  std::optional<zip_uint64_t> size;  // as the archive states it
};

Archive open_archive(const std::string& zip_path) {
  struct stat info {};
  // A failed stat is not reported here; zip_open then tries the same path and supplies the reason.
  if (::stat(zip_path.c_str(), &info) == 0 && info.st_size == 0) {
    throw invalid_archive("更新包是空文件");
  }
  int code = 0;
  zip_t* archive = zip_open(zip_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) {
    // zip_open hands back just a number, and the text made from it belongs to the zip_error_t, so
    // it is copied into a string before zip_error_fini releases it.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw invalid_archive(reason);
  }
  return Archive(archive);
}

bool has_drive_prefix(std::string_view component) {
  return component.size() >= 2 && component[1] == ':' &&
         ((component[0] >= 'A' && component[0] <= 'Z') ||
          (component[0] >= 'a' && component[0] <= 'z'));
}

// The member's place below the extraction directory. Backslashes count as
// separators too, as some Windows tools write them.
fs::path member_path(const std::string& name) {
  std::string normal = common::replace_all(name, "\\", "/");
  // This test follows the backslash replacement, so "\dir\f" is refused just as "/dir/f" is.
  if (normal.empty() || normal.front() == '/') {
    throw unsafe_member(name, "是绝对路径");
  }
  fs::path relative;
  auto components = common::split(normal, "/");
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    if (i == 0 && has_drive_prefix(component)) {
      throw unsafe_member(name, "带有盘符");
    }
    if (component == "..") {
      throw unsafe_member(name, "会离开解压目录");
    }
    // Empty and "." steps add nothing to the path: "a\.\b//c.txt" ends as a/b/c.txt.
    if (component.empty() || component == ".") continue;
    relative /= component;
  }
  return relative;
}

Entry read_entry(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
    throw invalid_archive(zip_strerror(archive));
  }
  std::string name = stat.name;
  Entry entry;
  entry.index = index;
  // member_path throws for an empty name, so it must run before name.back(), which needs at least
  // one character.
  entry.relative = member_path(name);
  entry.directory = name.back() == '/' || name.back() == '\\';
  if (stat.valid & ZIP_STAT_MTIME) entry.mtime = stat.mtime;
  if (stat.valid & ZIP_STAT_SIZE) entry.size = stat.size;

  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    // The Unix mode sits in the upper 16 bits: 0x81ED0000 gives 0100755, a regular file with mode
    // 0755. The 0777 mask below drops the setuid, setgid and sticky bits, and a member with no
    // permission bits keeps the default 0644.
    auto unix_mode = static_cast<mode_t>(attributes >> 16);
    if (S_ISLNK(unix_mode)) {
      throw unsafe_member(name, "是符号链接");
    }
    if (S_ISDIR(unix_mode)) entry.directory = true;
    if ((unix_mode & 0777) != 0) entry.mode = unix_mode & 0777;
  }
  // A directory named "./" may reduce to an empty path, meaning the extraction directory itself,
  // but a file needs a name of its own.
  if (!entry.directory && entry.relative.empty()) {
    throw unsafe_member(name, "没有文件名");
  }
  return entry;
}

void extract_file(zip_t* archive, const Entry& entry, const fs::path& target) {
  Member member(zip_fopen_index(archive, entry.index, 0));
  if (!member) throw invalid_archive(zip_strerror(archive));

  fs::create_directories(target.parent_path());
  // Mode 0600 keeps a half-written file private to its owner until fchmod below. O_TRUNC lets a
  // repeated member name replace the earlier contents, and O_NOFOLLOW refuses a symbolic link
  // already standing at the last path component.
  UniqueFd file(
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) throw common::system_failure(target, errno);

  std::vector<char> buffer(64 * 1024);
  zip_uint64_t total = 0;
  while (true) {
    zip_int64_t count = zip_fread(member.get(), buffer.data(), buffer.size());
    if (count < 0) throw invalid_archive(zip_file_strerror(member.get()));
    if (count == 0) break;
    total += static_cast<zip_uint64_t>(count);
    // A member that inflates beyond its stated size is refused as it grows.
    if (entry.size && total > *entry.size) {
      throw invalid_archive("成员 '" + entry.relative.string() + "' 超出了记录的大小");
    }
    write_all(file.get(), std::string_view(buffer.data(), static_cast<std::size_t>(count)), target);
  }
  if (entry.size && total != *entry.size) {
    throw invalid_archive("成员 '" + entry.relative.string() + "' 比记录的大小短");
  }
  // The mode is set through the open descriptor, so the umask does not alter it and a read-only
  // mode cannot hinder the writes above. The time comes after the last write, which would
  // otherwise update it again.
  if (::fchmod(file.get(), entry.mode) != 0) throw common::system_failure(target, errno);
  if (entry.mtime) {
    struct timespec times[2] = {{*entry.mtime, 0}, {*entry.mtime, 0}};
    if (::futimens(file.get(), times) != 0) throw common::system_failure(target, errno);
  }
  // Closing is checked because some file systems report a failed write only then.
  if (!file.close()) throw common::system_failure(target, errno);
}

}  // namespace

void extract_zip(const std::string& zip_path, const std::string& target_dir) {
  Archive archive = open_archive(zip_path);
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) throw invalid_archive(zip_strerror(archive.get()));

  std::vector<Entry> entries;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    entries.push_back(read_entry(archive.get(), index));
  }
  const fs::path root(target_dir);
  for (const auto& entry : entries) {
    if (entry.directory) {
      // Directories get default permissions and times; entry.mode and entry.mtime are applied to
      // files alone.
      fs::create_directories(root / entry.relative);
    } else {
      extract_file(archive.get(), entry, root / entry.relative);
    }
  }
}

}  // namespace service
