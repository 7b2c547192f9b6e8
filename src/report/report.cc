/*
 * Words a run's results as text for people: the closing statistics, the summary line, one line per
 * source, and URLs with their secrets hidden. The functions keep no state and work only on the
 * figures passed in, so the same input can be worded for several outputs. source_report builds on
 * source_line, which in turn asks gave_no_page and found_nothing_new for the verdict at the end of
 * the line.
 */
#include "report/report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "common/url_password.h"

namespace report {

std::string one_decimal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

std::string minutes_text(double minutes) { return one_decimal(minutes); }

std::string statistics_report(const Totals& totals, double elapsed_minutes,
                              std::string_view early_end) {
  auto line = [](const char* label, std::int64_t value, std::string note = "") {
    return std::string(label) + ": " + std::to_string(value) + " 条" + note + "\n";
  };
  // Asides that say how a count is to be read, shown only when they apply.
  auto among = [](const char* label, std::int64_t value) {
    // The aside counts records already included in the number before it, so the two must not be
    // added. With no_update 5 and resent 2 the line reads "无需更新: 5 条 (其中重发后确认: 2条)".
    return value > 0 ? " (其中" + std::string(label) + ": " + std::to_string(value) + "条)"
                     : std::string();
  };
  std::string report = "\n------- 采集统计 -------\n";
  report += line("总采集数据", totals.collected);
  report += line("成功处理", totals.success);
  report += line("新增", totals.inserted);
  report += line("更新", totals.updated);
  report += line("无需更新", totals.no_update, among("重发后确认", totals.resent));
  report += line("被过滤", totals.filtered);
  report += line("入库失败", totals.failed, among("未确认", totals.unconfirmed));
  report += "耗时: " + minutes_text(elapsed_minutes) + "分钟\n";
  if (!early_end.empty()) report += std::string(early_end) + "\n";
  report += "------------------------\n\n";
  return report;
}

std::string site_down_line(double seconds) {
  // The cast drops the fraction, so equality means there was none: 600.0 prints as "600" and 90.5
  // as "90.5". The value has to fit in a long long for the cast to be defined.
  bool whole = seconds == static_cast<double>(static_cast<long long>(seconds));
  std::string text = whole ? std::to_string(static_cast<long long>(seconds)) : one_decimal(seconds);
  return "站点持续不可用 " + text + " 秒，本次运行提前结束";
}

std::string summary_line(const Totals& totals, double elapsed_minutes) {
  auto n = [](std::int64_t value) { return std::to_string(value); };
  return "采集完成! 总采集: " + n(totals.collected) + "条, 成功: " + n(totals.success) +
         "条 (新增:" + n(totals.inserted) + ", 更新:" + n(totals.updated) +
         ", 无需更新:" + n(totals.no_update) + "), 过滤: " + n(totals.filtered) +
         "条, 失败: " + n(totals.failed) + "条, 耗时: " + minutes_text(elapsed_minutes) + "分钟";
}

namespace {

// Matches a hint anywhere in the name and in any letter case, so "Access_Token" counts as secret.
// Harmless names that contain a hint do too: "monkey" holds "key" and loses its value in the
// report.
bool secret_parameter(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kHints = {"pass",   "pwd",  "key", "token",
                                                             "secret", "sign", "auth"};
  std::string lower(name);
  // std::tolower is defined only for unsigned char values and EOF, hence the lambda's parameter
  // type; a plain char may be negative for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(kHints.begin(), kHints.end(),
                     [&](std::string_view hint) { return lower.find(hint) != std::string::npos; });
}

}  // namespace

// Masks the user information first, then copies the query pair by pair and replaces secret values.
// "u?a=1&token=x#top" has its query end at the '#', index 13; "a=1" is copied, "token=x" becomes
// "token=***", and the result is "u?a=1&token=***#top".
std::string masked_url(std::string_view url) {
  std::string text = common::mask_url_password(url);
  std::size_t query = text.find('?');
  if (query == std::string::npos) return text;
  std::size_t fragment = text.find('#', query);
  std::size_t end = fragment == std::string::npos ? text.size() : fragment;
  std::string result = text.substr(0, query + 1);
  std::size_t at = query + 1;
  while (at <= end) {
    // The cap covers both a last pair, where find returns npos, and an '&' that lies in the
    // fragment.
    std::size_t next = std::min(text.find('&', at), end);
    std::string_view pair = std::string_view(text).substr(at, next - at);
    // Splitting at the first '=' hides the whole value even when it contains more of them:
    // "sign=ab==" becomes "sign=***".
    std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && secret_parameter(pair.substr(0, equals))) {
      result += std::string(pair.substr(0, equals + 1)) + "***";
    } else {
      result += pair;
    }
    if (next < end) result += '&';
    // After the last pair next equals end, so this steps past end and stops the loop.
    at = next + 1;
  }
  // Without a fragment end is the text's size, for which substr returns an empty string.
  return result + text.substr(end);
}

// Also true when all three counts are 0, so a source that was never read is reported as failed.
// With 3 pages, all failed, a single collected record makes it false.
bool gave_no_page(const SourceFigures& figures) {
  return figures.pages == figures.pages_failed && figures.totals.collected == 0;
}

// The test for pages above 0 keeps a source without any page out of this harmless case; that one
// belongs to gave_no_page.
bool found_nothing_new(const SourceFigures& figures) {
  return figures.pages > 0 && figures.pages_empty == figures.pages;
}

std::string source_line(const SourceReport& source) {
  auto n = [](std::int64_t value) { return std::to_string(value); };
  const SourceFigures& f = source.figures;
  std::string kind = process::kind_note(source.kind);
  // The index counts from 0 in the settings and from 1 for the reader.
  std::string line = "来源 " + n(static_cast<std::int64_t>(source.index + 1)) + ": " +
                     (source.name.empty() ? source.url : source.name) + kind +
                     " | 页数: " + n(f.pages) + ", 采集: " + n(f.totals.collected) +
                     ", 新增: " + n(f.totals.inserted) + ", 更新: " + n(f.totals.updated) +
                     ", 无需更新: " + n(f.totals.no_update) + ", 过滤: " + n(f.totals.filtered) +
                     ", 失败: " + n(f.totals.failed) +
                     (f.totals.unconfirmed > 0 ? ", 未确认: " + n(f.totals.unconfirmed) : "") +
                     ", 耗时: " + one_decimal(f.seconds) + "秒";
  if (!source.window.empty()) line += " | 时间窗口: " + source.window + "小时";
  if (source.resumed) {
    // A resumed source with page 0 went back only for its failed pages, so no page number is
    // named.
    line += source.resumed_from > 0 ? " | 从第 " + n(source.resumed_from) + " 页继续"
                                    : " | 重新采集失败的页面";
  }
  if (!source.changed_window.empty())
    line += " | 中断以来的更新: " + source.changed_window + "小时";
  if (!source.given_up_pages.empty()) {
    std::string pages;
    // The separator goes before each page but the first: 3 and 7 give "3, 7".
    for (std::int64_t page : source.given_up_pages) pages += (pages.empty() ? "" : ", ") + n(page);
    line += " | 放弃第 " + pages + " 页 (多次失败或超出末页)";
  }
  if (found_nothing_new(f)) line += " | 无新数据";
  if (gave_no_page(f)) line += " 【失败: 没有取得任何页面】";
  return line;
}

std::string source_report(const std::vector<SourceReport>& sources) {
  std::string report = "------- 来源统计 -------\n";
  for (const SourceReport& source : sources) report += source_line(source) + "\n";
  report += "------------------------\n\n";
  return report;
}

}  // namespace report
