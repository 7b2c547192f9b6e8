/*
 * Runs the version check and then the notice, each only when asked for and given an endpoint. A
 * newer release leads to printed advice for a packaged program, otherwise to a download, a
 * deployment and a relaunch. A failed update or relaunch is printed and the run goes on with the
 * current process. The session, console and clock are held by reference, so they must outlive this
 * object.
 */
#include "run/start_services.h"

#include <filesystem>

#include "common/logger.h"
#include "run/process_launch.h"
#include "service/build_settings.h"
#include "service/notice.h"
#include "service/package_install.h"
#include "service/package_update.h"
#include "service/version.h"
#include "service/version_check.h"

namespace run {

namespace {

constexpr const char* kClosingLine = "=====================";

}  // namespace

StartServices::StartServices(ServiceEndpoints endpoints, net::HttpSession& session,
                             report::Console& console, common::Clock& clock)
    : endpoints_(std::move(endpoints)), session_(session), console_(console), clock_(clock) {}

void StartServices::start(bool check_version, bool notice) {
  const bool update_endpoint = !endpoints_.update_url.empty();
  const bool notice_endpoint = !endpoints_.ad_url.empty();
  std::string skipped;
  if (check_version && !update_endpoint) skipped = "版本检查";
  // With both endpoints missing the text reads "版本检查和广告信息"; with only the notice's missing it is
  // "广告信息" without the joining "和".
  if (notice && !notice_endpoint) skipped += skipped.empty() ? "广告信息" : "和广告信息";
  if (!skipped.empty()) common::log_info("本程序构建时未设置作者的服务地址，跳过" + skipped);
  if (check_version && update_endpoint) check_version_and_update();
  if (notice && notice_endpoint) show_notice();
}

void StartServices::check_version_and_update() {
  auto release =
      service::find_newer_release(session_, endpoints_.update_url, service::current_version());
  if (!release) return;

  console_.print_line("");
  console_.print_line("====== 版本更新 ======");
  console_.print_line("发现新版本: v" + release->version);
  console_.print_line("更新说明: " + release->note);
  console_.print_line("下载地址: " + release->url);
  // Asked before any download, so a packaged program returns here with its files untouched.
  if (service::installed_by_package(endpoints_.program_path, endpoints_.package_layout)) {
    for (const std::string& line : service::package_upgrade_advice(release->version)) {
      console_.print_line(line);
    }
    console_.print_line(kClosingLine);
    console_.print_line("");
    return;
  }
  console_.print_line("正在自动更新...");
  if (!download_and_update(release->url)) {
    console_.print_line("更新失败，将继续使用当前版本。");
    console_.print_line(kClosingLine);
    console_.print_line("");
    return;
  }
  console_.print_line("更新成功! 程序将重启...");
  common::log_info("成功更新到版本 v" + release->version);
  console_.print_line(kClosingLine);
  console_.print_line("");

  std::string error;
  if (relaunch(error)) {
    console_.end_process(0);
    // Keeps the failure messages below from following a successful launch, should `end_process`
    // return.
    return;
  }
  common::log_error("重启程序失败: " + error);
  console_.print_line("重启失败，请手动重启程序: " + error);
}

bool StartServices::relaunch(std::string& error) {
  if (endpoints_.program_path.empty()) {
    error = "the program's own path is unknown";
    return false;
  }
  // The conditional yields a temporary function object, which the const reference keeps alive
  // until the method returns; `endpoints_.launch` itself stays unset when the default is used.
  const auto& launch =
      endpoints_.launch ? endpoints_.launch : decltype(endpoints_.launch)(launch_detached);
  return launch(endpoints_.program_path, endpoints_.arguments, error);
}

bool StartServices::download_and_update(const std::string& download_url) {
  service::Deployment deployment;
  deployment.session = &session_;
  deployment.public_key = endpoints_.update_pubkey;
  // The release is deployed where the executable lies: "/opt/app/run" gives "/opt/app".
  deployment.program_dir = std::filesystem::path(endpoints_.program_path).parent_path();
  return service::download_and_update(deployment, download_url);
}

bool StartServices::show_notice() {
  // The callback captures `this`, so it must not be kept beyond the life of this object.
  return service::show_notice(session_, endpoints_.ad_url, clock_, endpoints_.countdown_tick,
                              [this](const std::string& text) { console_.print_raw(text); });
}

}  // namespace run
