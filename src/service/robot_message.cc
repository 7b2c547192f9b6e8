/*
 * Turns the content of a run notice into the URL and JSON body a chat robot accepts, and reads the
 * robot's reply for a refusal. robot_post chooses the shape by format; the text helpers style the
 * lines and shorten them through cut_to_fit, each with its own limit test, while the plain JSON
 * report goes out uncut. Where a secret applies, a single time value feeds both the signature and
 * the timestamp sent with it, because the receiver recomputes one from the other. No state is kept
 * between calls.
 */
#include "service/robot_message.h"

#include <cmath>

#include "common/json.h"
#include "common/text.h"
#include "service/robot_signature.h"

namespace service {

using common::Json;
using Format = RunNoticeSettings::Format;

namespace {

// The byte limits apply to UTF-8, where a common Chinese character takes three bytes, so 2048
// bytes hold about 682 of them. Telegram's limit is measured in UTF-16 units instead.
constexpr std::size_t kWecomTextBytes = 2048;
constexpr std::size_t kWecomMarkdownBytes = 4096;
constexpr std::size_t kDingtalkBytes = 20000;
constexpr std::size_t kFeishuBodyBytes = 20 * 1024;
constexpr std::size_t kTelegramCharacters = 4096;

std::string compact(const Json& body) { return body.dump(-1, ' ', false); }

std::string joined(const std::vector<std::string>& lines, std::string_view between,
                   std::size_t from = 0) {
  std::string text;
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (i > from) text += between;
    text += lines[i];
  }
  return text;
}

// Joining the result with "\n" restores the text exactly: "a\n" gives "a" and an empty last line,
// and an empty text gives one empty line.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    // Without a further newline `end` is npos, and substr clamps the oversized length to the rest
    // of the text.
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// Telegram counts the characters of a text in UTF-16 code units.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    // Continuation bytes (10xxxxxx) add nothing. A lead byte from 0xF0 starts a four-byte
    // character, which needs a surrogate pair: F0 9F 98 80 counts as 2, C3 A9 as 1.
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string url_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    // Base64 signatures can contain '+', '/' and '=', which would change meaning in a query; they
    // become %2B, %2F and %3D.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return encoded;
}

auto bytes_at_most(std::size_t limit, std::string_view between) {
  // `between` is captured as a view, so the text behind it must outlive the returned test; the
  // callers pass string literals.
  return [limit, between](const std::vector<std::string>& lines) {
    return joined(lines, between).size() <= limit;
  };
}

std::string chat_text(const RunNoticeContent& content) {
  std::vector<std::string> lines = split_lines(content.lines);
  if (content.lines.size() <= kWecomTextBytes) return content.lines;
  // The limit is one byte lower here because the newline appended after the cut needs that byte.
  return joined(cut_to_fit(lines, bytes_at_most(kWecomTextBytes - 1, "\n")), "\n") + "\n";
}

std::string wecom_markdown(std::vector<std::string> lines) {
  // The asterisks go on before the cut so that they count towards the limit.
  if (!lines.empty()) lines[0] = "**" + lines[0] + "**";
  lines = cut_to_fit(lines, bytes_at_most(kWecomMarkdownBytes, "\n"));
  return joined(lines, "\n");
}

// 钉钉's markdown joins lines that a blank line does not part.
Json dingtalk_markdown(std::vector<std::string> lines) {
  // The title is taken before the heading mark is added, so it stays plain text.
  std::string title = lines.empty() ? "" : lines[0];
  if (!lines.empty()) lines[0] = "#### " + lines[0];
  lines = cut_to_fit(lines, bytes_at_most(kDingtalkBytes, "\n\n"));
  return {{"title", title}, {"text", joined(lines, "\n\n")}};
}

Json feishu_body(const std::vector<std::string>& message, const std::string& secret, double now) {
  Json body = {{"msg_type", "text"}};
  if (!secret.empty()) {
    // Whole seconds, rounded down (12.9 gives 12). The same number must go into `timestamp` and
    // the signature.
    long long seconds = static_cast<long long>(std::floor(now));
    body["timestamp"] = std::to_string(seconds);
    body["sign"] = feishu_sign(secret, seconds);
  }
  auto with_text = [&body](const std::vector<std::string>& lines) {
    Json whole = body;
    whole["content"] = {{"text", joined(lines, "\n")}};
    return whole;
  };
  // The limit covers the serialised body, so each trial builds it completely, with JSON escapes,
  // timestamp and signature included.
  std::vector<std::string> lines = cut_to_fit(message, [&](const std::vector<std::string>& kept) {
    return compact(with_text(kept)).size() <= kFeishuBodyBytes;
  });
  return with_text(lines);
}

std::string telegram_html(const std::vector<std::string>& message) {
  // Cutting happens on the plain lines, before tags and escapes are added: Telegram counts the
  // text after parsing the HTML, and no tag or entity can be cut in half.
  std::vector<std::string> lines = cut_to_fit(message, [](const std::vector<std::string>& kept) {
    return utf16_length(joined(kept, "\n")) <= kTelegramCharacters;
  });
  std::string html;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0)
      html += "<b>" + common::html_escaped(lines[i]) + "</b>";
    else
      html += "\n" + common::html_escaped(lines[i]);
  }
  return html;
}

std::string dingtalk_url(const RunNoticeSettings& settings, double now) {
  if (settings.secret.empty()) return settings.url;
  // Milliseconds, rounded to the nearest: 12.3456 gives 12346. This one value is both signed and
  // sent.
  long long ms = std::llround(now * 1000);
  return settings.url + (settings.url.find('?') == std::string::npos ? "?" : "&") +
         "timestamp=" + std::to_string(ms) +
         "&sign=" + url_encoded(dingtalk_sign(settings.secret, ms));
}

}  // namespace

std::vector<std::string> cut_to_fit(
    const std::vector<std::string>& lines,
    const std::function<bool(const std::vector<std::string>&)>& fits) {
  if (lines.empty() || fits(lines)) return lines;
  std::vector<std::string> kept;
  // Drops one more line from the end each round, starting with the last, since the full list has
  // already failed. The closing marker is part of every trial, as it needs room too.
  for (std::size_t count = lines.size() - 1;; --count) {
    std::size_t left_out = 0;
    // Blank lines are not counted: keeping 2 of "a", "b", "", "c", "d" reports 2 lines left out,
    // not 3.
    for (std::size_t i = count; i < lines.size(); ++i) left_out += lines[i].empty() ? 0 : 1;
    kept.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
    kept.push_back("…(其余 " + std::to_string(left_out) + " 行见报告文件)");
    // At a count of 1 or 0 the result is returned whether it fits or not, which also keeps the
    // unsigned counter from wrapping below zero.
    if (count <= 1 || fits(kept)) return kept;
  }
}

RobotPost robot_post(const RunNoticeSettings& settings, const RunNoticeContent& content,
                     double now) {
  switch (settings.format) {
    case Format::kJson:
      return {settings.url, common::dump_json_indented(content.report)};
    case Format::kChat:
      return {settings.url,
              compact({{"msgtype", "text"}, {"text", {{"content", chat_text(content)}}}})};
    case Format::kWecom:
      return {settings.url,
              compact({{"msgtype", "markdown"},
                       {"markdown", {{"content", wecom_markdown(content.message)}}}})};
    case Format::kDingtalk:
      return {dingtalk_url(settings, now),
              compact({{"msgtype", "markdown"}, {"markdown", dingtalk_markdown(content.message)}})};
    case Format::kFeishu:
      return {settings.url, compact(feishu_body(content.message, settings.secret, now))};
    case Format::kTelegram:
      return {settings.url, compact({{"chat_id", settings.chat_id},
                                     {"text", telegram_html(content.message)},
                                     {"parse_mode", "HTML"}})};
  }
  // Reached only when `format` holds none of the enumerators; a new format needs its own case
  // above.
  return {settings.url, ""};
}

std::optional<std::string> robot_refusal(Format format, std::string_view body) {
  if (format == Format::kJson) return std::nullopt;
  // Parsing without exceptions yields a discarded value for malformed text. That is not an object,
  // so an HTML error page, for example, counts as no refusal.
  Json reply = Json::parse(body, nullptr, false);
  if (!reply.is_object()) return std::nullopt;
  auto text_of = [&reply](const char* key) {
    auto found = reply.find(key);
    if (found == reply.end()) return std::string();
    // Text is taken without its JSON quotes; other values, such as a numeric error code, are
    // written as JSON.
    return found->is_string() ? found->get<std::string>() : found->dump();
  };
  if (format == Format::kTelegram) {
    auto ok = reply.find("ok");
    if (ok == reply.end() || *ok != Json(false)) return std::nullopt;
    return "ok: false, " + text_of("error_code") + " " + text_of("description");
  }
  const char* code_key = format == Format::kFeishu ? "code" : "errcode";
  const char* message_key = format == Format::kFeishu ? "msg" : "errmsg";
  auto code = reply.find(code_key);
  // Only a number equal to 0 means success; the text "0" counts as a refusal.
  // {"errcode":40001,"errmsg":"bad"} becomes "errcode 40001: bad".
  if (code == reply.end() || *code == Json(0)) return std::nullopt;
  return std::string(code_key) + " " + code->dump() + ": " + text_of(message_key);
}

}  // namespace service
