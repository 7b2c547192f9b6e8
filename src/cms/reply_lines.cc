#include "cms/reply_lines.h"

#include "common/text.h"

namespace cms {

using common::Level;
using Kind = ReplyVerdict::Kind;
using Form = ReplyVerdict::Form;

namespace {

// The echo and the logged reply texts other than failures may show more.
constexpr std::size_t kEchoChars = 1000;

std::string counts_text(const ReplyVerdict& verdict) {
  return "总计: " + std::to_string(verdict.total) + ", 新增: " + std::to_string(verdict.inserted) +
         ", 更新: " + std::to_string(verdict.updated) +
         ", 无需更新: " + std::to_string(verdict.unchanged);
}

void refuse(ReplyLines& lines, std::string line) {
  lines.reason = line;
  lines.log.push_back({Level::kError, std::move(line)});
}

void json_lines(const ReplyVerdict& verdict, const std::string& title, ReplyLines& lines) {
  std::string shown = common::first_chars(verdict.message, kEchoChars);
  lines.log.push_back({Level::kInfo, "'" + title + "' 接口返回消息: " + shown});
  lines.echo = std::move(shown);
  if (verdict.kind == Kind::kRefused) {
    return refuse(
        lines, "'" + title + "' 导入失败: " + common::first_chars(verdict.message, kQuotedChars));
  }
  if (verdict.kind != Kind::kStored) return;
  if (verdict.form == Form::kCodeOne) {
    lines.log.push_back({Level::kInfo, " '" + title + "' 导入成功，" + counts_text(verdict)});
  } else {
    lines.log.push_back({Level::kInfo, " '" + title + "' 无需更新"});
  }
}

void text_lines(const ReplyVerdict& verdict, const std::string& title, std::size_t position,
                ReplyLines& lines) {
  std::string shown = common::first_chars(verdict.text, kQuotedChars);
  if (verdict.kind == Kind::kRefused) return refuse(lines, "'" + title + "' 导入失败: " + shown);
  if (verdict.kind != Kind::kStored) return;
  lines.log.push_back(
      {Level::kInfo, "'" + title + "' 导入成功(HTML响应)，" + counts_text(verdict)});
  lines.log.push_back(
      {Level::kInfo, "第 " + std::to_string(position) + " 条数据接口返回消息(HTML): " + shown});
}

}  // namespace

ReplyLines reply_lines(const ReplyVerdict& verdict, const std::string& title, std::size_t position,
                       bool debug_lines) {
  ReplyLines lines;
  if (verdict.form == Form::kNone) return lines;
  if (verdict.form == Form::kStatus) {
    refuse(lines, "'" + title + "' 导入失败，HTTP状态码: " + std::to_string(verdict.status));
    if (debug_lines) {
      lines.log.push_back(
          {Level::kDebug, "响应内容: " + common::first_chars(verdict.text, kEchoChars)});
    }
    lines.log.push_back({Level::kInfo, "第 " + std::to_string(position) +
                                           " 条数据接口返回消息(HTTP错误): " +
                                           common::first_chars(verdict.text, kQuotedChars)});
    return lines;
  }
  if (debug_lines) {
    lines.log.push_back(
        {Level::kDebug, "苹果CMS响应: " + common::first_chars(verdict.text, kEchoChars)});
  }
  switch (verdict.form) {
    case Form::kEmpty:
      refuse(lines, "'" + title + "' 导入失败: 站点返回空内容，HTTP状态码: " +
                        std::to_string(verdict.status));
      break;
    case Form::kCodeOne:
    case Form::kOtherCode:
      json_lines(verdict, title, lines);
      break;
    case Form::kText:
      text_lines(verdict, title, position, lines);
      break;
    case Form::kNone:
    case Form::kStatus:
    case Form::kNotObject:  // unreadable: its problem says why
      break;
  }
  return lines;
}

std::string retry_cause(const ReplyVerdict& verdict) {
  if (verdict.error && !verdict.cut_short) return verdict.error->message;
  return "HTTP状态码 " + std::to_string(verdict.status);
}

}  // namespace cms
