/*
 * Brings a package's configuration into the installed one, with the operator's values taking
 * precedence. Nothing happens unless both files exist. The package's copy is removed only once the
 * merged file is written or the operator's file has been left alone, so a failed write leaves both
 * in place.
 */
#include "service/config_deploy.h"

#include "common/failure.h"
#include "common/json.h"
#include "common/logger.h"
#include "service/config_merge.h"
#include "service/json_file.h"

namespace service {

namespace fs = std::filesystem;

void merge_package_config(const fs::path& extract_dir, const fs::path& program_dir) {
  const fs::path incoming_path = extract_dir / "config.json";
  const fs::path current_path = program_dir / "config.json";
  if (!fs::exists(incoming_path) || !fs::exists(current_path)) return;
  common::log_info("检测到配置文件，进行差异化合并");

  common::Json current;
  try {
    current = read_json_utf8_or_gbk(current_path);
  } catch (const common::Failure& failure) {
    common::log_error("无法读取当前配置文件: " + failure.message());
    // Merging into nothing, or copying the package's file, would lose the
    // operator's settings: the file stays as it is.
    common::log_warning("当前配置文件保持不变，未合并更新包中的配置文件");
    fs::remove(incoming_path);
    return;
  }

  // Stays an empty object when the read below throws. The merge then adds no member, yet the
  // operator's file is still rewritten as UTF-8.
  common::Json incoming = common::Json::object();
  try {
    incoming = read_json_utf8_or_gbk(incoming_path);
  } catch (const common::Failure& failure) {
    common::log_error("无法读取更新包中的配置文件: " + failure.message());
  }

  write_json_file(current_path, merge_configs(std::move(current), incoming));
  common::log_info("配置文件差异化合并完成");
  fs::remove(incoming_path);
}

}  // namespace service
