/*
 * Fetches a JSON reply, checks it in stages and, when its `data` member is an array, prints the
 * entries and then holds the caller in a countdown. Each check that fails logs its own message and
 * returns false, so the countdown starts only after the whole block was written. Console text goes
 * through `write` and waiting through `clock`, which lets a caller replace both. Exceptions thrown
 * on the way end in the single catch block of show_notice.
 */
#include "service/notice.h"

#include "common/failure.h"
#include "common/json.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"
#include "service/maker_reply.h"

namespace service {

namespace {

using common::Json;

// The two texts that announce the wait spell out 30 themselves, so a change here needs them
// changed too.
constexpr int kCountdownSeconds = 30;

// An empty array passes: the frame is then printed without lines and the countdown still runs.
bool has_lines(const Json& reply) {
  auto data = reply.find("data");
  return code_is_ok(reply) && data != reply.end() && data->is_array();
}

// A missing member gives an empty text, so an entry without `url` still prints its message
// followed by ": ".
std::string member_text(const Json& entry, const char* key) {
  if (!entry.is_object()) {
    throw common::Failure(common::FailureKind::kForm,
                          "广告条目应为对象，而不是" + common::kind_words(entry));
  }
  auto it = entry.find(key);
  return it == entry.end() ? std::string() : common::text_form(*it);
}

void show_block(const Json& entries, const ConsoleWrite& write) {
  write("\n====== 广告信息 ======\n");
  for (const auto& entry : entries) {
    write(member_text(entry, "msg") + ": " + member_text(entry, "url") + "\n");
  }
  write("=====================\n\n");
}

// Sleeps once per number shown, 30 down to 1, so the whole wait is 30 times `tick_seconds`.
void count_down(common::Clock& clock, double tick_seconds, const ConsoleWrite& write) {
  // A carriage return brings each step back over the previous one.
  for (int seconds = kCountdownSeconds; seconds >= 1; --seconds) {
    // The trailing space wipes the column left over when 10 becomes 9 and the text gets one digit
    // shorter.
    write("\r倒计时: " + std::to_string(seconds) + "秒 ");
    clock.sleep(tick_seconds);
  }
  write("\r广告展示完毕，开始采集任务...     \n");
}

}  // namespace

bool show_notice(net::HttpSession& session, const std::string& url, common::Clock& clock,
                 double tick_seconds, const ConsoleWrite& write) {
  common::log_info("正在获取广告信息...");
  try {
    net::Request request;
    request.url = url;
    request.connect_timeout = 5;
    request.read_timeout = 10;
    request.max_body_bytes = net::kReplyBodyLimit;
    net::Response response = session.send(request);
    if (std::string failure = request_failure(response, url); !failure.empty()) {
      common::log_error("获取广告信息失败: " + failure);
      return false;
    }

    std::string text = response.text();
    Json reply;
    if (!common::try_parse_json(text, reply)) {
      common::log_error("无法解析广告JSON数据");
      common::log_debug("广告接口响应内容: " + common::first_chars(text, 200) + "...");
      return false;
    }
    require_object(reply, "广告接口的回复");
    if (!has_lines(reply)) {
      common::log_warning("广告接口返回异常数据: " + common::text_form(reply));
      return false;
    }

    // The non-const [] would add a missing member; has_lines has already shown that `data` is
    // there.
    show_block(reply["data"], write);
    auto note = reply.find("msg");
    common::log_info("成功获取并显示广告信息: " +
                     (note == reply.end() ? std::string("无消息") : common::text_form(*note)));
    common::log_info("广告展示中，将在30秒后开始采集...");
    write("广告展示中，将在30秒后开始采集...\n");
    count_down(clock, tick_seconds, write);
    return true;
  } catch (const std::exception& failure) {
    common::log_error("处理广告信息异常: " + common::describe(failure));
    common::log_debug("异常堆栈: " + common::stack_trace(failure));
    return false;
  }
}

}  // namespace service
