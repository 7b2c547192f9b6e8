#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/run_notice.h"

namespace service {

/// What a notice is posted as.
struct RobotPost {
  std::string url;   // 钉钉's signed URL carries its timestamp and signature
  std::string body;  // JSON
};

/// The post of `content` in the shape of `settings.format`, signed at `now`
/// (seconds since the epoch) when a secret is set:
/// - json: the JSON report, indented;
/// - chat: {"msgtype":"text","text":{"content": the report's lines}};
/// - wecom: {"msgtype":"markdown","markdown":{"content":…}};
/// - dingtalk: {"msgtype":"markdown","markdown":{"title":…,"text":…}}, the
///   URL with `&timestamp=<ms>&sign=…` when signed;
/// - feishu: {"msg_type":"text","content":{"text":…}}, with `timestamp`
///   (seconds) and `sign` when signed;
/// - telegram: {"chat_id":…,"text":…,"parse_mode":"HTML"}.
/// Each robot's text is cut to its limit: 企业微信 2,048 bytes of text and
/// 4,096 of markdown, 钉钉 20,000 bytes, 飞书 a body of 20 KB, Telegram
/// 4,096 characters.
RobotPost robot_post(const RunNoticeSettings& settings, const RunNoticeContent& content,
                     double now);

/// The lines that fit: `lines` when `fits` them, else as many of the first
/// ones as fit (the first one always) followed by "…(其余 N 行见报告文件)",
/// N counting the non-blank lines left out.
std::vector<std::string> cut_to_fit(
    const std::vector<std::string>& lines,
    const std::function<bool(const std::vector<std::string>&)>& fits);

/// Why the robot refused the notice in its reply `body`: 企业微信's and
/// 钉钉's `errcode` ≠ 0, 飞书's `code` ≠ 0, Telegram's `ok: false`, with the
/// robot's own message. None when the reply says no such thing (and always
/// for `json`, whose receiver has no known reply).
std::optional<std::string> robot_refusal(RunNoticeSettings::Format format, std::string_view body);

}  // namespace service
