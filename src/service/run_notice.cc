/*
 * Turns the `notify` section into settings and posts the notice of a finished run with them. The
 * first unusable member gives a warning and no settings, so sending can rely on a checked URL and
 * format. One request is built and then repeated until an attempt succeeds or the attempts run
 * out. Log lines carry the URL with its query values masked, and the same masking is applied to
 * error texts from the transport.
 */
#include "service/run_notice.h"

#include "common/logger.h"
#include "common/values.h"
#include "net/message.h"

namespace service {

using common::Json;

namespace {

// With the pauses of 1 and 2 seconds between three attempts, a notice that keeps failing can hold
// the caller for about 33 seconds.
constexpr double kAttemptSeconds = 10;
constexpr int kAttempts = 3;

// Returns nullopt so that a caller can warn and leave in one statement.
std::optional<RunNoticeSettings> refuse(const std::string& why) {
  common::log_warning("配置问题: " + why + "，不发送运行通知");
  return std::nullopt;
}

// The text of a member, or `fallback` when it is missing; nullopt when it
// is not one of `allowed`.
std::optional<std::string> choice(const Json& section, const char* key, const char* fallback,
                                  std::initializer_list<const char*> allowed) {
  // The fallback passes through the same comparison, so it must itself be in `allowed`. A value of
  // another type, such as 5, equals no option and gives nullopt.
  const Json value = common::member_or(section, key, Json(fallback));
  for (const char* option : allowed) {
    if (value == Json(option)) return option;
  }
  return std::nullopt;
}

std::string body_of(const RunNoticeSettings& settings, const RunNoticeContent& content) {
  if (settings.format == RunNoticeSettings::Format::kJson) {
    return common::dump_json_indented(content.report);
  }
  Json chat = {{"msgtype", "text"}, {"text", {{"content", content.lines}}}};
  return chat.dump(-1, ' ', false);
}

// Why an attempt failed, with the URL's query values masked; empty: it did not.
std::string failure_of(const net::Response& response, const std::string& url,
                       const std::string& shown_url) {
  // `error` is read only when the exchange failed. Otherwise the status decides, and anything
  // outside 200 to 299 counts as a failure, a redirect's 302 included.
  if (!response.failed()) {
    if (response.status >= 200 && response.status < 300) return "";
    return "HTTP " + std::to_string(response.status);
  }
  std::string message = response.error->message;
  // The search resumes behind the inserted text. A URL without query values is its own masked
  // form, so searching again from the same place would never end. An empty URL would match
  // everywhere, hence the test.
  for (auto at = message.find(url); !url.empty() && at != std::string::npos;
       at = message.find(url, at + shown_url.size())) {
    message.replace(at, url.size(), shown_url);
  }
  return message;
}

}  // namespace

std::optional<RunNoticeSettings> read_run_notice_settings(const Json& document) {
  auto section = document.find("notify");
  // A missing or null section means that no notice is wanted, so it gives no warning.
  if (section == document.end() || section->is_null()) return std::nullopt;
  if (!section->is_object()) return refuse("'notify' 应为对象");
  RunNoticeSettings settings;
  const Json url = common::member_or(*section, "url", Json());
  if (!url.is_string() || !(url.get<std::string>().starts_with("http://") ||
                            url.get<std::string>().starts_with("https://"))) {
    return refuse("'notify.url' 应为 http:// 或 https:// 地址");
  }
  settings.url = url.get<std::string>();
  auto format = choice(*section, "format", "json", {"json", "chat"});
  if (!format) return refuse("'notify.format' 应为 \"json\" 或 \"chat\"");
  if (*format == "chat") settings.format = RunNoticeSettings::Format::kChat;
  auto on = choice(*section, "on", "always", {"always", "problems"});
  if (!on) return refuse("'notify.on' 应为 \"always\" 或 \"problems\"");
  if (*on == "problems") settings.on = RunNoticeSettings::When::kProblems;
  return settings;
}

// The text up to "?" stays as it is, names are kept and a fragment after the query is dropped:
// "?key=a=b&flag&t=1#x" becomes "?key=***&flag&t=***". A second "=" belongs to the value and is
// hidden with it.
std::string url_without_query_values(std::string_view url) {
  std::size_t query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  std::string shown(url.substr(0, query + 1));
  bool in_value = false;
  for (char c : url.substr(query + 1)) {
    if (c == '#') break;
    if (c == '&') {
      in_value = false;
      shown += c;
    } else if (c == '=' && !in_value) {
      in_value = true;
      shown += "=***";
    } else if (!in_value) {
      shown += c;
    }
  }
  return shown;
}

void send_run_notice(const RunNoticeSettings& settings, const RunNoticeContent& content,
                     net::Transport& transport, common::Clock& clock) {
  if (settings.on == RunNoticeSettings::When::kProblems && !content.problems) return;
  std::string shown_url = url_without_query_values(settings.url);
  net::Request request;
  request.method = "POST";
  request.url = settings.url;
  request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  request.body = body_of(settings, content);
  request.connect_timeout = kAttemptSeconds;
  request.read_timeout = kAttemptSeconds;
  request.deadline = kAttemptSeconds;
  request.max_body_bytes = net::kReplyBodyLimit;
  // Overwritten by each attempt, so the final warning gives the reason of the last one.
  std::string failure;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) clock.sleep(attempt - 1);
    failure = failure_of(transport.exchange(request), settings.url, shown_url);
    if (failure.empty()) {
      common::log_info("运行通知已发送: " + shown_url);
      return;
    }
  }
  common::log_warning("运行通知发送失败: " + shown_url + ": " + failure);
}

}  // namespace service
