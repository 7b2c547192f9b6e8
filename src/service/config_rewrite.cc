#include "service/config_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "common/failure.h"
#include "service/atomic_file.h"
#include "service/file_io.h"

namespace service {

namespace fs = std::filesystem;

namespace {

// `bytes` as the file at `target`, whatever stood there (a link included)
// replaced as a whole, owned and permitted as `like`.
void replace_like(const fs::path& target, std::string_view bytes, const struct stat& like) {
  AtomicFile file(target);
  file.write(bytes);
  file.set_owner(like.st_uid, like.st_gid);
  file.set_mode(like.st_mode & 07777);
  file.commit();
}

}  // namespace

ConfigRewrite rewrite_config_file(const fs::path& path, std::string_view as_read,
                                  std::string_view bytes) {
  std::error_code error;
  // Resolved, the file's directory is where the new files are made.
  const fs::path file = fs::canonical(path, error);
  if (error) throw common::system_failure(path, error.value());
  fs::path backup = file;
  backup += ".bak";

  // The target is opened as resolved: a link put there since is refused.
  UniqueFd current(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!current.valid()) throw common::system_failure(file, errno);
  struct stat info {};
  if (::fstat(current.get(), &info) != 0) throw common::system_failure(file, errno);
  if (!S_ISREG(info.st_mode)) {
    throw common::Failure(common::FailureKind::kSystem, "'" + file.string() + "' 不是普通文件");
  }
  if (read_all(current.get(), file) != as_read) {
    throw common::Failure(common::FailureKind::kForm,
                          "读取之后文件已被修改，为免覆盖这些修改，未作任何更改");
  }
  replace_like(backup, as_read, info);
  replace_like(file, bytes, info);

  ConfigRewrite rewrite;
  rewrite.file = fs::is_symlink(path) ? file : path;
  rewrite.backup = rewrite.file;
  rewrite.backup += ".bak";
  return rewrite;
}

}  // namespace service
