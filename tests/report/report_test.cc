#include "report/report.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportTest, MinutesHaveExactlyOneDecimal) {
  EXPECT_EQ(report::minutes_text(95.0 / 60), "1.6");
  EXPECT_EQ(report::minutes_text(2.0 / 60), "0.0");
  EXPECT_EQ(report::minutes_text(600.0 / 60), "10.0");
}

TEST(ReportTest, ReportAndSummaryShowEveryCounter) {
  report::Totals totals{12, 7, 3, 2, 2, 4, 1};
  EXPECT_EQ(
      report::statistics_report(totals, 1.55),
      "\n------- 采集统计 -------\n总采集数据: 12 条\n成功处理: 7 条\n新增: 3 条\n更新: 2 条\n"
      "无需更新: 2 条\n被过滤: 4 条\n入库失败: 1 条\n耗时: 1.6分钟\n------------------------\n\n");
  EXPECT_EQ(report::summary_line(totals, 0.04),
            "采集完成! 总采集: 12条, 成功: 7条 (新增:3, 更新:2, 无需更新:2), 过滤: 4条, 失败: 1条, "
            "耗时: 0.0分钟");
}

// Asides appear only when they apply, so a run without them prints the
// report above unchanged.
TEST(ReportTest, RepeatsAndUnansweredPostsAndAnEarlyEndAreExplained) {
  report::Totals totals{12, 7, 3, 2, 2, 4, 1, 2, 1};
  EXPECT_EQ(
      report::statistics_report(totals, 6.5, report::site_down_line(300)),
      "\n------- 采集统计 -------\n总采集数据: 12 条\n成功处理: 7 条\n新增: 3 条\n更新: 2 条\n"
      "无需更新: 2 条 (其中重发后确认: 2条)\n被过滤: 4 条\n入库失败: 1 条 (其中未确认: 1条)\n"
      "耗时: 6.5分钟\n站点持续不可用 300 秒，本次运行提前结束\n------------------------\n\n");
  EXPECT_EQ(report::site_down_line(2.5), "站点持续不可用 2.5 秒，本次运行提前结束");
}

}  // namespace
