/*
 * Reads the `notify` section of a configuration and posts the notice at the end of a run, with a
 * limited number of attempts. Settings are checked once, up front: an unusable value is logged and
 * yields no settings, so the sending code can rely on a URL with an http or https scheme, a known
 * format and, for Telegram, a chat. Sending builds the post through robot_post, judges each reply
 * with robot_refusal and ends in one log line. Since the URL may hold a token, log texts carry its
 * shortened form.
 */
#include "service/run_notice.h"

#include <utility>

#include "common/logger.h"
#include "common/values.h"
#include "net/message.h"
#include "service/robot_message.h"

namespace service {

using common::Json;
using Format = RunNoticeSettings::Format;

namespace {

constexpr double kAttemptSeconds = 10;
// With the pauses of 1 and 2 seconds between them, three attempts of 10 seconds come to 33 seconds
// at most.
constexpr int kAttempts = 3;

constexpr std::pair<const char*, Format> kFormats[] = {
    {"json", Format::kJson},         {"chat", Format::kChat},     {"wecom", Format::kWecom},
    {"dingtalk", Format::kDingtalk}, {"feishu", Format::kFeishu}, {"telegram", Format::kTelegram},
};

// Returns the empty result itself, so a failed check can log and leave in one statement.
std::optional<RunNoticeSettings> refuse(const std::string& why) {
  common::log_warning("配置问题: " + why + "，不发送运行通知");
  return std::nullopt;
}

// The text of a member, or `fallback` when it is missing; nullopt when it
// is not one of `allowed`.
std::optional<std::string> choice(const Json& section, const char* key, const char* fallback,
                                  std::initializer_list<const char*> allowed) {
  // A value of another JSON type equals none of the options and is therefore refused, not replaced
  // by the fallback.
  const Json value = common::member_or(section, key, Json(fallback));
  for (const char* option : allowed) {
    if (value == Json(option)) return option;
  }
  return std::nullopt;
}

std::optional<Format> format_named(const Json& value) {
  for (const auto& [name, format] : kFormats) {
    if (value == Json(name)) return format;
  }
  return std::nullopt;
}

// The name of the configuration: the top-level `name`, when it is text.
std::string name_of(const Json& document, std::string_view default_name) {
  const Json& name = common::member_or_null(document, "name");
  if (name.is_string() && !name.get<std::string>().empty()) return name.get<std::string>();
  // A missing name or an empty text falls back silently; only a value of the wrong type is
  // reported.
  if (!name.is_null()) common::log_warning("配置问题: 'name' 应为文本，运行通知使用配置文件名");
  return std::string(default_name);
}

// Host (and port) of a URL that may lack its scheme, without user information.
std::string host_of(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
  }
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // An empty `from` would match at every position, and the loop would not end.
  if (from.empty()) return;
  // The search resumes behind the inserted text, so a replacement that itself contains `from` is
  // not replaced again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// One attempt's outcome: empty `failure` when the notice arrived.
struct Attempt {
  std::string failure;
  bool retry = false;  // a transport failure or a 5xx: the next attempt may do better
};

// Sorts a reply into arrived, failed for good, or worth another attempt. A 200 carrying a refusal
// is final, since the robot has answered; 302 and 404 are final too, while 503 is retried.
Attempt judged(const net::Response& response, Format format) {
  if (response.failed()) return {response.error->message, true};
  std::optional<std::string> refusal = robot_refusal(format, response.body);
  if (response.status >= 200 && response.status < 300) {
    return {refusal ? "机器人拒绝: " + *refusal : "", false};
  }
  std::string failure = "HTTP " + std::to_string(response.status);
  if (refusal) failure += ", 机器人拒绝: " + *refusal;
  return {failure, response.status >= 500};
}

}  // namespace

std::optional<RunNoticeSettings> read_run_notice_settings(const Json& document,
                                                          std::string_view default_name) {
  auto section = document.find("notify");
  // A missing or null section means notices are not wanted, so no warning is logged.
  if (section == document.end() || section->is_null()) return std::nullopt;
  if (!section->is_object()) return refuse("'notify' 应为对象");
  RunNoticeSettings settings;
  const Json url = common::member_or(*section, "url", Json());
  // The comparison is case-sensitive, and a missing URL arrives here as null and fails the text
  // check.
  if (!url.is_string() || !(url.get<std::string>().starts_with("http://") ||
                            url.get<std::string>().starts_with("https://"))) {
    return refuse("'notify.url' 应为 http:// 或 https:// 地址");
  }
  settings.url = url.get<std::string>();
  auto format = format_named(common::member_or(*section, "format", Json("json")));
  if (!format) {
    return refuse(
        "'notify.format' 应为 \"json\"、\"chat\"、\"wecom\"、\"dingtalk\"、\"feishu\" 或 "
        "\"telegram\"");
  }
  settings.format = *format;
  auto on = choice(*section, "on", "always", {"always", "problems"});
  if (!on) return refuse("'notify.on' 应为 \"always\" 或 \"problems\"");
  if (*on == "problems") settings.on = RunNoticeSettings::When::kProblems;
  const Json& secret = common::member_or_null(*section, "secret");
  if (!secret.is_null() && !secret.is_string()) return refuse("'notify.secret' 应为文本");
  if (secret.is_string()) settings.secret = secret.get<std::string>();
  const Json& chat_id = common::member_or_null(*section, "chat_id");
  // The chat may be an integer or a non-empty text, and only Telegram requires it. It is stored as
  // the JSON value it was, so a number is also posted as a number.
  bool chat_named =
      chat_id.is_number_integer() || (chat_id.is_string() && !chat_id.get<std::string>().empty());
  if (settings.format == Format::kTelegram && !chat_named) {
    return refuse("'notify.chat_id' 应为 Telegram 的聊天 ID (整数或文本)");
  }
  if (chat_named) settings.chat_id = chat_id;
  settings.name = name_of(document, default_name);
  const Json& site = common::member_or_null(document, "maccms_url");
  // The site only labels the message; when it is missing or not text it stays empty and the
  // settings remain usable.
  if (site.is_string()) settings.site = host_of(site.get<std::string>());
  return settings;
}

std::string configuration_name(std::string_view config_path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name. "/etc/a.json" gives "a",
  // while a file called just ".json" keeps its name.
  std::string_view name = config_path.substr(config_path.find_last_of('/') + 1);
  if (name.ends_with(".json") && name.size() > 5) name.remove_suffix(5);
  return std::string(name);
}

std::string url_shown(std::string_view url) {
  auto scheme = url.find("://");
  // Without a scheme nothing is shown, as the text cannot be split reliably into host and token.
  if (scheme == std::string_view::npos) return "";
  return std::string(url.substr(0, scheme + 3)) + host_of(url);
}

void send_run_notice(const RunNoticeSettings& settings, const RunNoticeContent& content,
                     net::Transport& transport, common::Clock& clock) {
  if (settings.on == RunNoticeSettings::When::kProblems && !content.problems) return;
  const std::string shown_url = url_shown(settings.url);
  // Built once before the loop, so every attempt repeats the same body, timestamp and signature.
  RobotPost post = robot_post(settings, content, clock.now());
  net::Request request;
  request.method = "POST";
  request.url = post.url;
  request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  request.body = std::move(post.body);
  request.connect_timeout = kAttemptSeconds;
  request.read_timeout = kAttemptSeconds;
  request.deadline = kAttemptSeconds;
  request.max_body_bytes = net::kReplyBodyLimit;
  // A redirect could take the report, token and all, to another host.
  request.follow_redirects = false;
  Attempt attempt;
  for (int nth = 1; nth <= kAttempts; ++nth) {
    // Waits 1 second before the second attempt and 2 before the third.
    if (nth > 1) clock.sleep(nth - 1);
    attempt = judged(transport.exchange(request), settings.format);
    if (attempt.failure.empty()) {
      common::log_info("运行通知已发送: " + shown_url);
      return;
    }
    if (!attempt.retry) break;
  }
  // A transport failure may quote the URL, signed or not.
  replace_all(attempt.failure, request.url, shown_url);
  // The order matters: a signed URL begins with the plain one, so replacing the plain one first
  // would leave the timestamp and signature in the log text.
  replace_all(attempt.failure, settings.url, shown_url);
  common::log_warning("运行通知发送失败: " + shown_url + ": " + attempt.failure);
}

}  // namespace service
