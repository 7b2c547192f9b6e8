#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/json.h"
#include "net/transport.h"

namespace service {

/// `notify`: where and how the end of a run is told.
struct RunNoticeSettings {
  enum class Format { kJson, kChat };
  enum class When { kAlways, kProblems };
  std::string url;  // http or https
  Format format = Format::kJson;
  When on = When::kAlways;
};

/// Reads `notify` of the configuration; none when it is missing, and none
/// (WARNING "配置问题: …") when it cannot be used.
std::optional<RunNoticeSettings> read_run_notice_settings(const common::Json& document);

/// The URL with every query value shown as "***": chat robots carry their
/// token there.
std::string url_without_query_values(std::string_view url);

/// What the notice of one run says.
struct RunNoticeContent {
  common::Json report;    // the JSON report
  std::string lines;      // the report as printed
  bool problems = false;  // a record failed, a source gave no page, or the run did not finish
};

/// Posts the notice when `settings.on` asks for it: the JSON report, or for
/// `chat` {"msgtype": "text", "text": {"content": lines}}. Each attempt has
/// 10 seconds; two more follow a failure. A notice that cannot be sent is a
/// WARNING, nothing more.
void send_run_notice(const RunNoticeSettings& settings, const RunNoticeContent& content,
                     net::Transport& transport, common::Clock& clock);

}  // namespace service
