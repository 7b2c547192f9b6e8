#include "support/printed_report.h"

#include <regex>

namespace testing_support {

namespace {

// The count of an aside "(其中{label}: N条)", 0 when the report shows none.
long aside_value(const std::string& out, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(out, match, std::regex("其中" + label + ": (\\d+)条"))) return 0;
  return std::stol(match[1]);
}

}  // namespace

long report_value(const std::string& out, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(out, match, std::regex(label + ": (\\d+) 条"))) return -1;
  return std::stol(match[1]);
}

report::Totals printed_totals(const std::string& out) {
  std::size_t last = out.rfind("------- 采集统计 -------");
  std::string report = last == std::string::npos ? std::string() : out.substr(last);
  report::Totals totals;
  totals.collected = report_value(report, "总采集数据");
  totals.success = report_value(report, "成功处理");
  totals.inserted = report_value(report, "新增");
  totals.updated = report_value(report, "更新");  // the line before 无需更新
  totals.no_update = report_value(report, "无需更新");
  totals.filtered = report_value(report, "被过滤");
  totals.failed = report_value(report, "入库失败");
  totals.resent = aside_value(report, "重发后确认");
  totals.unconfirmed = aside_value(report, "未确认");
  return totals;
}

}  // namespace testing_support
