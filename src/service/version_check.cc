/*
 * Asks the update service for its releases and returns the newest one only when it is newer than
 * the running version. An empty result stands both for being up to date and for a failure; only
 * the log tells them apart. Request, JSON and reply shape are checked in turn before the versions
 * are compared, and exceptions from these steps are logged in one place.
 */
#include "service/version_check.h"

#include "common/failure.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"
#include "service/maker_reply.h"
#include "service/platform.h"

namespace service {

namespace {

using common::Json;

// An empty list is refused here because newest_release reads the first entry unconditionally.
bool has_releases(const Json& reply) {
  auto data = reply.find("data");
  return code_is_ok(reply) && data != reply.end() && data->is_array() && !data->empty();
}

}  // namespace

std::optional<Release> find_newer_release(net::HttpSession& session, const std::string& update_url,
                                          const std::string& current_version) {
  common::log_info("正在检查版本更新，当前版本: v" + current_version + "...");
  try {
    net::Request request;
    // The parameter is appended with "?", so `update_url` must not carry a query of its own.
    request.url = update_url + "?platform=" + platform_name();
    request.connect_timeout = 5;
    request.read_timeout = 10;
    request.max_body_bytes = net::kReplyBodyLimit;
    common::log_debug("请求更新的URL: " + request.url);
    net::Response response = session.send(request);
    if (std::string failure = request_failure(response, request.url); !failure.empty()) {
      common::log_error("检查版本更新失败: " + failure);
      return std::nullopt;
    }

    std::string text = response.text();
    Json reply;
    if (!common::try_parse_json(text, reply)) {
      common::log_error("无法解析版本信息JSON数据");
      // Only the first 200 characters are logged, which keeps a large reply out of the log.
      common::log_debug("版本检查接口响应内容: " + common::first_chars(text, 200) + "...");
      return std::nullopt;
    }
    require_object(reply, "版本接口的回复");
    if (!has_releases(reply)) {
      common::log_warning("版本检查接口返回异常数据: " + common::text_form(reply));
      return std::nullopt;
    }

    Release newest = newest_release(reply["data"]);
    common::log_info("获取到最新版本: v" + newest.version + ", 说明: " + newest.note);
    // A running version ahead of the published one also ends here: 2.1 against 2.0 gives 1, so no
    // older release is offered.
    if (compare_versions(current_version, newest.version) >= 0) {
      common::log_info("当前已是最新版本 v" + current_version);
      return std::nullopt;
    }
    return newest;
  } catch (const std::exception& failure) {
    // A version with a part that is not an integer, the running one included, also ends here.
    common::log_error("处理版本信息异常: " + common::describe(failure));
    common::log_debug("异常堆栈: " + common::stack_trace(failure));
    return std::nullopt;
  }
}

}  // namespace service
