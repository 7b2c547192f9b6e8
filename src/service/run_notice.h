#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/json.h"
#include "net/transport.h"

namespace service {

/// `notify`: where and how the end of a run is told.
struct RunNoticeSettings {
  enum class Format {
    kJson,      // the JSON report
    kChat,      // 企业微信's text message with the report's lines
    kWecom,     // 企业微信 markdown
    kDingtalk,  // 钉钉 markdown, signed when `secret` is set
    kFeishu,    // 飞书 text, signed when `secret` is set
    kTelegram,  // Telegram sendMessage to `chat_id`, HTML
  };
  enum class When { kAlways, kProblems };
  std::string url;  // http or https
  Format format = Format::kJson;
  When on = When::kAlways;
  std::string secret{};            // 钉钉's and 飞书's signing key; empty: unsigned
  common::Json chat_id = nullptr;  // Telegram's chat: a number or "@channel"
  std::string name{};              // the configuration, as the message's first line names it
  std::string site{};              // the site's host, as the message's first line names it
};

/// Reads `notify` of the configuration, with the top-level `name` (none:
/// `default_name`) and the host of `maccms_url`; none when `notify` is
/// missing, and none (WARNING "配置问题: …") when it cannot be used.
std::optional<RunNoticeSettings> read_run_notice_settings(const common::Json& document,
                                                          std::string_view default_name = "");

/// The configuration's name by default: its file's name without ".json".
std::string configuration_name(std::string_view config_path);

/// The URL as its scheme and host (with its port) only: robots carry their
/// token in the path, the query, the user information or after '#'.
std::string url_shown(std::string_view url);

/// What the notice of one run says.
struct RunNoticeContent {
  common::Json report;    // the JSON report
  std::string lines;      // the report as printed
  bool problems = false;  // a record failed, a source gave no page, or the run did not finish
  /// The robots' message, a line each: the configuration and site first,
  /// then the totals, then the sources, those with problems first.
  std::vector<std::string> message{};
};

/// Posts the notice when `settings.on` asks for it, in the body of its
/// format (service/robot_message.h). Each attempt has 10 seconds; two more
/// follow a transport failure or a 5xx reply, never a redirect, which is
/// not followed. A robot's refusal in its reply, any other reply than 2xx
/// or the last failed attempt is a WARNING with the reason, nothing more.
/// The notice's URL is logged as `url_shown` only.
void send_run_notice(const RunNoticeSettings& settings, const RunNoticeContent& content,
                     net::Transport& transport, common::Clock& clock);

}  // namespace service
