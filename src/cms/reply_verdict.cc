#include "cms/reply_verdict.h"

#include <algorithm>
#include <string_view>

#include "cms/html_counts.h"
#include "common/failure.h"
#include "common/text.h"
#include "common/values.h"

namespace cms {

using common::Json;
using Kind = ReplyVerdict::Kind;
using Form = ReplyVerdict::Form;

namespace {

// The post went out whole and its reply never came, or came cut short.
bool sent_without_reply(const net::Error& error) {
  switch (error.kind) {
    case net::ErrorKind::kBrokeAfterSend:
    case net::ErrorKind::kReadTimeout:
    case net::ErrorKind::kDeadline:
      return true;
    default:
      return false;
  }
}

// The post went out whole and a reply came that cannot be read: the site
// may have stored the record, and the same post would get the same reply.
bool sent_with_unreadable_reply(const net::Error& error) {
  return error.kind == net::ErrorKind::kBadReply || error.kind == net::ErrorKind::kBodyTooLarge;
}

bool gateway_or_limit(long status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

// Content-Length headers that disagree: which of them framed the body
// cannot be known, so neither the body nor its end can be trusted.
bool lengths_disagree(const net::Headers& headers) {
  const std::string* first = nullptr;
  for (const auto& [name, value] : headers) {
    if (!net::same_header_name(name, "Content-Length")) continue;
    if (first && *first != value) return true;
    first = &value;
  }
  return false;
}

// A gateway answered for a site that may have had the post, and stored it.
bool gateway(long status) { return status == 502 || status == 503 || status == 504; }

// A whole receive-API answer: a JSON object with `code`.
bool whole_answer(const Json& reply) { return reply.is_object() && reply.contains("code"); }

void unreadable(ReplyVerdict& verdict, std::string problem) {
  verdict.kind = Kind::kUnreadable;
  verdict.problem = std::move(problem);
}

void stored(ReplyVerdict& verdict, std::int64_t total, std::int64_t insert, std::int64_t update) {
  verdict.kind = Kind::kStored;
  verdict.total = total;
  // Counters only grow: a reply claiming more changes than records counts none.
  verdict.inserted = std::max<std::int64_t>(0, insert);
  verdict.updated = std::max<std::int64_t>(0, update);
  verdict.unchanged = std::max<std::int64_t>(
      0, common::saturating_sub(common::saturating_sub(total, insert), update));
}

// Whether a `msg` that is no text mentions `phrase`: an element of an
// array, a key of an object; nullopt for numbers, true, false and null.
std::optional<bool> mentions(const Json& msg, std::string_view phrase) {
  if (msg.is_array()) {
    return std::any_of(msg.begin(), msg.end(), [&](const Json& e) { return e == phrase; });
  }
  if (msg.is_object()) return msg.contains(phrase);
  return std::nullopt;
}

// One of the numbers of `data`: 0 when missing, nullopt when not a number.
std::optional<std::int64_t> data_count(const Json& data, const char* key) {
  const Json* value = common::find_member(data, key);
  if (!value) return 0;
  if (!common::is_number_like(*value)) return std::nullopt;
  return common::to_integer(*value);
}

struct Counts {
  std::int64_t total = 0;
  std::int64_t insert = 0;
  std::int64_t update = 0;
};

// A code-1 reply without `data`: what its message (nullptr: no text) says
// was done to the record.
Counts counts_by_message(const std::string* text, process::ContentKind kind) {
  if (!text) return {};
  auto said = [&](std::string_view phrase) { return common::contains(*text, phrase); };
  if (said("新加入库")) return {1, 1, 0};
  if (said("更新ok") || said("新增ok")) return {1, 0, 1};
  if (said("无需更新") || said("跳过")) return {1, 0, 0};
  if (process::describe(kind).plain_success_is_update) return {1, 0, 1};
  return {};
}

// `code` read as a number: some PHP stacks quote it ("1").
bool code_is_one(const Json& code) {
  if (code.is_number()) return code.get<double>() == 1;
  if (code.is_string()) return common::text_to_integer(code.get_ref<const std::string&>()) == 1;
  return false;
}

// `reply` is used up: its `code` and a text `msg` move into the verdict.
void read_json(Json& reply, process::ContentKind kind, ReplyVerdict& verdict) {
  if (!reply.is_object()) {
    verdict.form = Form::kNotObject;
    return unreadable(verdict, "接口回复不是JSON对象，而是" + common::kind_words(reply));
  }
  auto msg = reply.find("msg");
  bool has_msg = msg != reply.end();
  bool msg_is_text = !has_msg || msg->is_string();
  if (has_msg) {
    verdict.message =
        msg_is_text ? std::move(msg->get_ref<std::string&>()) : common::text_form(*msg);
  }
  if (auto code = reply.find("code"); code != reply.end()) verdict.code.swap(*code);

  if (code_is_one(verdict.code)) {
    verdict.form = Form::kCodeOne;
    auto data = reply.find("data");
    if (data == reply.end()) {
      Counts counts = counts_by_message(msg_is_text ? &verdict.message : nullptr, kind);
      return stored(verdict, counts.total, counts.insert, counts.update);
    }
    if (!data->is_object()) {
      return unreadable(verdict, "接口回复的 'data' 应为对象，而不是" + common::kind_words(*data));
    }
    auto total = data_count(*data, "total");
    auto insert = data_count(*data, "insert");
    auto update = data_count(*data, "update");
    if (!total || !insert || !update) {
      return unreadable(verdict,
                        "接口回复中的数量不是整数: " +
                            common::first_chars(common::dump_json_line(*data), kQuotedChars));
    }
    return stored(verdict, *total, *insert, *update);
  }

  verdict.form = Form::kOtherCode;
  auto unchanged = msg_is_text ? std::optional(common::contains(verdict.message, "无需更新"))
                               : mentions(*msg, "无需更新");
  if (!unchanged) {
    return unreadable(verdict, "接口回复的 'msg' 应为文本，而不是" + common::kind_words(*msg));
  }
  if (*unchanged) return stored(verdict, 1, 0, 0);
  verdict.kind = Kind::kRefused;
}

void read_text(ReplyVerdict& verdict) {
  verdict.form = Form::kText;
  if (!common::contains(verdict.text, "成功")) {
    verdict.kind = Kind::kRefused;
    return;
  }
  HtmlCounts counts;
  try {
    counts = read_html_counts(verdict.text);
  } catch (const common::Failure& failure) {
    return unreadable(verdict, failure.what());
  }
  stored(verdict, counts.total, counts.inserted, counts.updated);
}

// The body of an answer with status 200; `parsed` holds it read as JSON
// already when `json` is set.
void read_body(ReplyVerdict& verdict, process::ContentKind kind, Json& parsed, bool json) {
  // No JSON is empty, so a JSON answer is read without looking for blanks.
  if (json || common::try_parse_json(verdict.text, parsed)) return read_json(parsed, kind, verdict);
  if (common::trim_view(verdict.text).empty()) {
    verdict.form = Form::kEmpty;
    verdict.kind = Kind::kRefused;
    return;
  }
  read_text(verdict);
}

ReplyVerdict read(const net::Response& exchange, process::ContentKind kind, bool take_cut_short) {
  ReplyVerdict verdict;
  Json parsed;
  bool json = false;
  if (!exchange.failed() && lengths_disagree(exchange.headers)) {
    verdict.error = net::Error{net::ErrorKind::kBadReply, "回复的 Content-Length 头不一致", false};
    verdict.sent_unanswered = true;
    return verdict;
  }
  if (exchange.failed()) {
    const net::Error& error = *exchange.error;
    verdict.error = error;
    bool sent = sent_without_reply(error);
    if (take_cut_short && sent) {
      std::string arrived = exchange.text();
      json = common::try_parse_json(arrived, parsed) && whole_answer(parsed);
      if (json) verdict.text = std::move(arrived);
    }
    if (!json) {
      verdict.sent_unanswered = sent || sent_with_unreadable_reply(error);
      verdict.may_be_queued = sent;
      verdict.worth_retry = sent || error.kind == net::ErrorKind::kConnect;
      verdict.counts_toward_outage = verdict.worth_retry;
      return verdict;
    }
    verdict.cut_short = true;
  } else {
    verdict.text = exchange.text();
  }
  verdict.status = exchange.status;
  if (verdict.cut_short && verdict.status == 0) verdict.status = 200;

  if (verdict.status != 200) {
    verdict.form = Form::kStatus;
    verdict.kind = Kind::kRefused;
    verdict.worth_retry = gateway_or_limit(verdict.status);
    verdict.counts_toward_outage = verdict.worth_retry;
    verdict.sent_unanswered = gateway(verdict.status);
    verdict.may_be_queued = verdict.status == 504;
    if (verdict.worth_retry) verdict.retry_after = exchange.header("Retry-After");
    return verdict;
  }
  read_body(verdict, kind, parsed, json);
  return verdict;
}

}  // namespace

ReplyVerdict read_reply(const net::Response& exchange, process::ContentKind kind) {
  return read(exchange, kind, true);
}

ReplyVerdict read_probe_reply(const net::Response& exchange) {
  // A probe carries no record, so the kind it is read as changes no count.
  return read(exchange, process::kDefaultKind, false);
}

bool already_stored(const ReplyVerdict& verdict) {
  return verdict.kind == Kind::kStored && verdict.inserted == 0 && verdict.updated == 0 &&
         verdict.unchanged > 0;
}

ApiState api_state(const ReplyVerdict& probe) {
  if (probe.code == 3002) return ApiState::kOpen;
  if (probe.code == 3001) return ApiState::kClosed;
  return ApiState::kOther;
}

}  // namespace cms
