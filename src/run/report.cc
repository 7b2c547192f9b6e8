#include "run/report.h"

#include <cstdio>

namespace run {

std::string minutes_text(double minutes) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", minutes);
  return buffer;
}

std::string statistics_report(const Totals& totals, double elapsed_minutes) {
  auto line = [](const char* label, std::int64_t value) {
    return std::string(label) + ": " + std::to_string(value) + " 条\n";
  };
  std::string report = "\n------- 采集统计 -------\n";
  report += line("总采集数据", totals.collected);
  report += line("成功处理", totals.success);
  report += line("新增", totals.inserted);
  report += line("更新", totals.updated);
  report += line("无需更新", totals.no_update);
  report += line("被过滤", totals.filtered);
  report += line("入库失败", totals.failed);
  report += "耗时: " + minutes_text(elapsed_minutes) + "分钟\n";
  report += "------------------------\n\n";
  return report;
}

std::string summary_line(const Totals& totals, double elapsed_minutes) {
  auto n = [](std::int64_t value) { return std::to_string(value); };
  return "采集完成! 总采集: " + n(totals.collected) + "条, 成功: " + n(totals.success) +
         "条 (新增:" + n(totals.inserted) + ", 更新:" + n(totals.updated) +
         ", 无需更新:" + n(totals.no_update) + "), 过滤: " + n(totals.filtered) +
         "条, 失败: " + n(totals.failed) + "条, 耗时: " + minutes_text(elapsed_minutes) + "分钟";
}

}  // namespace run
