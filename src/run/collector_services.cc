// Start-up services of the collector: the version check with its signed
// self-update and restart, and the notice display. The work itself lives in
// service/; this file ties it to the collector's session, output and seams.
#include <filesystem>

#include "common/logger.h"
#include "run/collector.h"
#include "run/process_launch.h"
#include "service/build_settings.h"
#include "service/config_merge.h"
#include "service/file_copy.h"
#include "service/notice.h"
#include "service/package_install.h"
#include "service/package_update.h"
#include "service/version.h"
#include "service/version_check.h"

namespace run {

using common::Json;

namespace {

constexpr const char* kClosingLine = "=====================";

// Starts the program's own executable again with the arguments it was
// started with; false, with `error`, when it cannot.
bool relaunch(const CollectorOptions& options, std::string& error) {
  if (options.program_path.empty()) {
    error = "the program's own path is unknown";
    return false;
  }
  // The explicit conversion gives both branches one type. The reference then binds to the
  // resulting temporary and keeps it alive until the call is done.
  const auto& launch = options.launch ? options.launch : decltype(options.launch)(launch_detached);
  return launch(options.program_path, options.arguments, error);
}

}  // namespace

// Ends in one of four ways: no newer release, upgrade advice for a packaged installation, a failed
// update, or a restart. In each case but a successful restart, the running program simply carries
// on.
void MacCmsCollector::check_version_and_update() {
  auto release =
      service::find_newer_release(*session_, options_.update_url, service::current_version());
  if (!release) return;

  print_line("");
  print_line("====== 版本更新 ======");
  print_line("发现新版本: v" + release->version);
  print_line("更新说明: " + release->note);
  print_line("下载地址: " + release->url);
  // This is decided before any download: files installed by a package are left to the package
  // manager, and the operator gets the upgrade advice instead.
  if (service::installed_by_package(options_.program_path, options_.package_layout)) {
    for (const std::string& line : service::package_upgrade_advice(release->version)) {
      print_line(line);
    }
    print_line(kClosingLine);
    print_line("");
    return;
  }
  print_line("正在自动更新...");
  if (!_download_and_update(release->url)) {
    print_line("更新失败，将继续使用当前版本。");
    print_line(kClosingLine);
    print_line("");
    return;
  }
  print_line("更新成功! 程序将重启...");
  common::log_info("成功更新到版本 v" + release->version);
  print_line(kClosingLine);
  print_line("");

  std::string error;
  // The new process is started before this one ends, so a failed launch leaves the current program
  // running with the error in hand.
  if (relaunch(options_, error)) {
    end_process(0);
    // Should end_process come back, the return keeps the restart failure below from being
    // reported.
    return;
  }
  common::log_error("重启程序失败: " + error);
  print_line("重启失败，请手动重启程序: " + error);
}

int MacCmsCollector::_compare_versions(const std::string& a, const std::string& b) {
  return service::compare_versions(a, b);
}

// The deployment borrows the session by raw pointer, which holds because session_ outlives the
// call. The target directory is derived from the program's path: /opt/app/run gives /opt/app.
bool MacCmsCollector::_download_and_update(const std::string& download_url) {
  service::Deployment deployment;
  deployment.session = session_.get();
  deployment.public_key = options_.update_pubkey;
  deployment.program_dir = std::filesystem::path(options_.program_path).parent_path();
  return service::download_and_update(deployment, download_url);
}

Json MacCmsCollector::_merge_configs(Json current, const Json& incoming) {
  return service::merge_configs(std::move(current), incoming);
}

void MacCmsCollector::_copy_files(const std::string& source_dir, const std::string& target_dir) {
  service::copy_files(source_dir, target_dir);
}

// The clock and the countdown tick come from the options, so the wait can be driven from outside,
// and the text goes out through this collector's own print_raw.
bool MacCmsCollector::fetch_and_show_ad() {
  return service::show_notice(*session_, options_.ad_url, *options_.clock, options_.countdown_tick,
                              [this](const std::string& text) { print_raw(text); });
}

}  // namespace run
