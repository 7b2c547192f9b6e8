#include "cms/reply.h"

#include <algorithm>

#include "cms/html_counts.h"
#include "common/failure.h"
#include "common/json.h"
#include "common/text.h"
#include "common/values.h"

namespace cms {

using common::Json;
using common::Level;

namespace {

// Failure lines show the start of what the site said; its message on the
// standard output and the other logged reply texts may show more, but a
// site's reply is never copied whole, whatever its size.
constexpr std::size_t kShownChars = 200;
constexpr std::size_t kEchoChars = 1000;

// Sets the problem without logging it; returning void lets callers leave with "return
// malformed(...)".
void malformed(ReplyOutcome& outcome, std::string problem) {
  outcome.kind = ReplyOutcome::Kind::kMalformed;
  outcome.problem = std::move(problem);
}

// Whether `msg` mentions `phrase`: a substring of a text, an element of an
// array, a key of an object; nullopt for numbers, true, false and null.
std::optional<bool> mentions(const Json& msg, std::string_view phrase) {
  if (msg.is_string()) return common::contains(msg.get_ref<const std::string&>(), phrase);
  if (msg.is_array()) {
    // An element has to equal the phrase as a whole; one that merely contains it does not count.
    return std::any_of(msg.begin(), msg.end(), [&](const Json& e) { return e == phrase; });
  }
  if (msg.is_object()) return msg.contains(phrase);
  return std::nullopt;
}

// Takes the numbers as the site claims them: total 5, insert 2, update 1 leaves 2 unchanged, while
// total 1, insert 1, update 1 would give -1 and is raised to 0. The saturating subtraction keeps
// extreme claims from overflowing before that.
void succeed(ReplyOutcome& outcome, std::int64_t total, std::int64_t insert, std::int64_t update) {
  outcome.kind = ReplyOutcome::Kind::kSuccess;
  // Counters only grow: a reply claiming more changes than records counts none.
  outcome.inserted = std::max<std::int64_t>(0, insert);
  outcome.updated = std::max<std::int64_t>(0, update);
  outcome.unchanged = std::max<std::int64_t>(
      0, common::saturating_sub(common::saturating_sub(total, insert), update));
}

// Call after succeed, which fills the three counts read from `outcome`. The total is printed as
// claimed, so the parts need not add up to it.
std::string counts_text(std::int64_t total, const ReplyOutcome& outcome) {
  return "总计: " + std::to_string(total) + ", 新增: " + std::to_string(outcome.inserted) +
         ", 更新: " + std::to_string(outcome.updated) +
         ", 无需更新: " + std::to_string(outcome.unchanged);
}

// One of the numbers of `data`: 0 when missing, nullopt when not a number.
std::optional<std::int64_t> data_count(const Json& data, const char* key) {
  const Json* value = common::find_member(data, key);
  if (!value) return 0;
  if (!common::is_number_like(*value)) return std::nullopt;
  return common::to_integer(*value);
}

// The numbers as claimed by a reply, before succeed limits them.
struct Counts {
  std::int64_t total = 0;
  std::int64_t insert = 0;
  std::int64_t update = 0;
};

// A code-1 reply without `data`: what its message says was done to the record.
Counts counts_by_message(const Json& msg, process::ContentKind kind) {
  if (!msg.is_string()) return {};
  const std::string& text = msg.get_ref<const std::string&>();
  auto said = [&](std::string_view phrase) { return common::contains(text, phrase); };
  // The first phrase found wins, so a message with both "新加入库" and "更新ok" counts as one insert.
  if (said("新加入库")) return {1, 1, 0};
  if (said("更新ok") || said("新增ok")) return {1, 0, 1};
  if (said("无需更新") || said("跳过")) return {1, 0, 0};
  // A text with none of the phrases counts as one update for the other kinds; for a video all
  // counts stay 0, though the reply is still a success.
  if (kind != process::ContentKind::kVod) return {1, 0, 1};
  return {};
}

// `code` read as a number: some PHP stacks quote it ("1").
bool code_is_one(const Json& code) {
  if (code.is_number()) return code.get<double>() == 1;
  if (code.is_string()) return common::text_to_integer(code.get_ref<const std::string&>()) == 1;
  // A JSON true ends here as well and is not taken for 1.
  return false;
}

void classify_json(const Json& reply, const std::string& title, process::ContentKind kind,
                   ReplyOutcome& outcome) {
  if (!reply.is_object()) {
    return malformed(outcome, "接口回复不是JSON对象，而是" + common::kind_words(reply));
  }
  static const Json kNoMessage = "";
  const Json* code = common::find_member(reply, "code");
  const Json* found_msg = common::find_member(reply, "msg");
  const Json& msg = found_msg ? *found_msg : kNoMessage;
  std::string msg_other;  // the text form of a `msg` that is no text
  std::string_view msg_text =
      msg.is_string() ? msg.get_ref<const std::string&>() : (msg_other = common::text_form(msg));
  std::string msg_shown = common::first_chars(msg_text, kEchoChars);
  outcome.log.push_back({Level::kInfo, "'" + title + "' 接口返回消息: " + msg_shown});
  outcome.echo = std::move(msg_shown);

  if (code && code_is_one(*code)) {
    Counts counts;
    auto data = reply.find("data");
    if (data == reply.end()) {
      counts = counts_by_message(msg, kind);
    } else if (!data->is_object()) {
      return malformed(outcome, "接口回复的 'data' 应为对象，而不是" + common::kind_words(*data));
    } else {
      auto total_value = data_count(*data, "total");
      auto insert = data_count(*data, "insert");
      auto update = data_count(*data, "update");
      if (!total_value || !insert || !update) {
        return malformed(outcome,
                         "接口回复中的数量不是整数: " +
                             common::first_chars(common::dump_json_line(*data), kShownChars));
      }
      counts = {*total_value, *insert, *update};
    }
    succeed(outcome, counts.total, counts.insert, counts.update);
    outcome.log.push_back(
        {Level::kInfo, " '" + title + "' 导入成功，" + counts_text(counts.total, outcome)});
    return;
  }

  auto unchanged = mentions(msg, "无需更新");
  if (!unchanged) {
    return malformed(outcome, "接口回复的 'msg' 应为文本，而不是" + common::kind_words(msg));
  }
  if (*unchanged) {
    succeed(outcome, 1, 0, 0);
    outcome.log.push_back({Level::kInfo, " '" + title + "' 无需更新"});
  } else {
    outcome.log.push_back(
        {Level::kError, "'" + title + "' 导入失败: " + common::first_chars(msg_text, kShownChars)});
  }
}

void classify_text(std::string_view content, const std::string& title, std::size_t position,
                   ReplyOutcome& outcome) {
  std::string shown = common::first_chars(content, kShownChars);
  // Without this word the text is a failure, even if it states counts.
  if (!common::contains(content, "成功")) {
    outcome.log.push_back({Level::kError, "'" + title + "' 导入失败: " + shown});
    return;
  }
  HtmlCounts counts;
  try {
    // A text with "共 3 条数据", "插入 1 条" and "更新 1 条" gives 1 inserted, 1 updated and 1 unchanged;
    // with none of the phrases it is a success with zero counts.
    counts = read_html_counts(content);
  } catch (const common::Failure& failure) {
    // A number too large for 64 bits becomes a malformed outcome here instead of an exception for
    // the caller.
    return malformed(outcome, failure.what());
  }
  succeed(outcome, counts.total, counts.inserted, counts.updated);
  outcome.log.push_back(
      {Level::kInfo, "'" + title + "' 导入成功(HTML响应)，" + counts_text(counts.total, outcome)});
  outcome.log.push_back(
      {Level::kInfo, "第 " + std::to_string(position) + " 条数据接口返回消息(HTML): " + shown});
}

}  // namespace

ReplyOutcome classify_reply(long status, std::string_view content, const std::string& title,
                            std::size_t position) {
  return classify_reply(status, content, title, position, process::ContentKind::kVod);
}

ReplyOutcome classify_reply(long status, std::string_view content, const std::string& title,
                            std::size_t position, process::ContentKind kind, bool debug_lines) {
  ReplyOutcome outcome;
  if (status != 200) {
    outcome.log.push_back(
        {Level::kError, "'" + title + "' 导入失败，HTTP状态码: " + std::to_string(status)});
    if (debug_lines) {
      outcome.log.push_back(
          {Level::kDebug, "响应内容: " + common::first_chars(content, kEchoChars)});
    }
    outcome.log.push_back({Level::kInfo, "第 " + std::to_string(position) +
                                             " 条数据接口返回消息(HTTP错误): " +
                                             common::first_chars(content, kShownChars)});
    return outcome;
  }
  if (debug_lines) {
    outcome.log.push_back(
        {Level::kDebug, "苹果CMS响应: " + common::first_chars(content, kEchoChars)});
  }
  if (common::trim_view(content).empty()) {
    outcome.log.push_back({Level::kError, "'" + title + "' 导入失败: 站点返回空内容，HTTP状态码: " +
                                              std::to_string(status)});
    return outcome;
  }
  Json reply;
  if (common::try_parse_json(content, reply)) {
    classify_json(reply, title, kind, outcome);
  } else {
    classify_text(content, title, position, outcome);
  }
  return outcome;
}

// Tells whether the body is a complete JSON object with a `code`, whatever its value. A body cut
// off midway does not parse and gives false, as does a text reply, even one that classify_reply
// accepts as a success.
bool whole_receive_answer(std::string_view content) {
  Json reply;
  return common::try_parse_json(content, reply) && reply.is_object() && reply.contains("code");
}

}  // namespace cms
