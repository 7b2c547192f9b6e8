/*
 * Runs an update from key to copied files. deploy throws at the first step that fails, and
 * download_and_update turns the exception into log lines and a false result. The program directory
 * is handed to other code only after the signature was verified and the archive unpacked. The
 * working directory is a local object of deploy, so its destructor clears it after a throw as
 * well.
 */
#include "service/package_update.h"

#include "common/failure.h"
#include "common/logger.h"
#include "service/config_deploy.h"
#include "service/file_copy.h"
#include "service/minisign.h"
#include "service/package_download.h"
#include "service/temp_dir.h"
#include "service/zip_extract.h"

namespace service {

namespace fs = std::filesystem;

namespace {

// The caller must have set `deployment.session`: it is null by default and is dereferenced here.
void deploy(const Deployment& deployment, const std::string& url) {
  if (deployment.program_dir.empty()) {
    throw common::Failure(common::FailureKind::kSystem, "无法确定程序所在的目录");
  }
  // A missing or malformed key fails before anything is downloaded.
  PublicKey key = parse_public_key(deployment.public_key);

  TempDir work(deployment.temp_parent.empty() ? fs::temp_directory_path() : deployment.temp_parent);
  const fs::path zip_path = work.path() / "update.zip";
  const fs::path extract_dir = work.path() / "extracted";
  download_package(*deployment.session, url, zip_path);
  common::log_info("更新包下载完成: " + zip_path.string());

  Signature signature = parse_signature(fetch_package_signature(*deployment.session, url));
  // Has to stay ahead of extract_zip, which reads the same file; a throw here leaves the archive
  // unopened.
  verify_file_signature(zip_path, signature, key);
  common::log_info("更新包签名验证通过");

  fs::create_directories(extract_dir);
  extract_zip(zip_path, extract_dir);
  common::log_info("更新包解压完成: " + extract_dir.string());

  merge_package_config(extract_dir, deployment.program_dir);
  // Copies `extract_dir` as the configuration merge left it, so the two calls cannot change
  // places.
  copy_files(extract_dir, deployment.program_dir);
  common::log_info("更新包部署完成，已更新到最新版本");

  // The new files are already in place, so a failed clean-up is only a warning and the update
  // still counts as done. The destructor of `work` then tries the removal once more.
  try {
    fs::remove(zip_path);
    work.remove();
  } catch (const std::exception& failure) {
    common::log_warning("清理临时文件失败: " + common::describe(failure));
  }
}

}  // namespace

bool download_and_update(const Deployment& deployment, const std::string& url) {
  common::log_info("开始下载更新: " + url);
  try {
    deploy(deployment, url);
    return true;
  } catch (const common::Failure& failure) {
    // Only failures to fetch the package are of this kind. A missing or oversized signature is
    // kUntrusted and lands in the last branch, with a stack trace.
    if (failure.kind() == common::FailureKind::kDownload) {
      common::log_error("下载更新包失败: " + failure.message());
    } else if (failure.kind() == common::FailureKind::kArchive) {
      common::log_error("更新包解压失败: 无效的ZIP文件");
      common::log_debug("异常堆栈: " + common::stack_trace(failure));
    } else {
      common::log_error("更新过程异常: " + failure.message());
      common::log_debug("异常堆栈: " + common::stack_trace(failure));
    }
  } catch (const std::exception& failure) {
    common::log_error("更新过程异常: " + common::describe(failure));
    common::log_debug("异常堆栈: " + common::stack_trace(failure));
  }
  return false;
}

}  // namespace service
