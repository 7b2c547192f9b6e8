// Whole runs of the built program against the bundled demo site: feeds with
// several pages, an XML feed, and a receive API that behaves like MacCMS v10.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/printed_report.h"
#include "support/program_runner.h"

namespace {

using common::Json;
using testing_support::DemoSite;
using testing_support::report_value;
using testing_support::RunningProgram;
using testing_support::RunResult;
using testing_support::TempDir;

class EndToEndTest : public ::testing::Test {
 protected:
  RunResult collect(const DemoSite& site, const std::string& extra = "") {
    std::string config =
        testing_support::read_file(std::string(COLLECTOR_SOURCE_DIR) + "/examples/demo.json");
    config = std::regex_replace(config, std::regex("@DEMO_SITE@"), site.url());
    if (!extra.empty()) config.replace(config.rfind('}'), 1, ", " + extra + "}");
    dir.write("config.json", config);
    return testing_support::run_collector(dir);
  }
  TempDir dir;
};

TEST_F(EndToEndTest, MultiSourceRunIsCountedAndStoredExactly) {
  DemoSite site;
  RunResult first = collect(site);
  ASSERT_EQ(first.status, 0) << first.err;

  long collected = report_value(first.out, "总采集数据");
  long success = report_value(first.out, "成功处理");
  long filtered = report_value(first.out, "被过滤");
  long failed = report_value(first.out, "入库失败");
  EXPECT_EQ(collected, 28);
  // With 26 successes and 2 failures out of 28, this leaves no filtered record; the successes
  // split into 22 + 1 + 3.
  EXPECT_EQ(collected, filtered + success + failed);
  EXPECT_EQ(success, 26);
  EXPECT_EQ(report_value(first.out, "新增"), 22);
  EXPECT_EQ(report_value(first.out, "更新"), 1);
  EXPECT_EQ(report_value(first.out, "无需更新"), 3);
  // An article without a category, and a role of a video the site lacks.
  EXPECT_EQ(failed, 2);

  // Every JSON reply's message is echoed, one line per posted record: the
  // article without a category is refused before it is posted.
  std::istringstream lines(first.out.substr(0, first.out.find("\n------- 采集统计")));
  // Only the output before the statistics heading is counted, and blank lines are skipped: 26 + 2
  // - 1 gives 27 lines.
  int echoed = 0;
  for (std::string line; std::getline(lines, line);) echoed += !line.empty();
  EXPECT_EQ(echoed, success + failed - 1);

  // Every page of the JSON feed was followed.
  EXPECT_NE(first.err.find("pg=2"), std::string::npos);
  EXPECT_NE(first.err.find("pg=3"), std::string::npos);
  // The receive password must appear in neither stream, even though requests are logged to
  // standard error.
  EXPECT_EQ(first.err.find("demo-receive-pass-2024"), std::string::npos);
  EXPECT_EQ(first.out.find("demo-receive-pass-2024"), std::string::npos);

  Json records = site.records();
  ASSERT_TRUE(records.is_array());
  EXPECT_EQ(records.size(), 11u);
  int with_remark = 0;
  for (const auto& record : records) {
    const std::string remarks = record.value("vod_remarks", "");
    auto at = remarks.find("资源站B");
    if (at == std::string::npos) continue;
    ++with_remark;
    // Searching again just behind the first hit shows that the remark was added once, also on a
    // record that several sources posted.
    EXPECT_EQ(remarks.find("资源站B", at + 1), std::string::npos) << remarks;
    EXPECT_EQ(record.value("vod_status", ""), "1");
    EXPECT_NE(record.value("type_id", "0"), "0") << record.value("vod_name", "");
  }
  // Without this the checks in the loop would pass even if no stored record carried the remark.
  EXPECT_GT(with_remark, 0);

  // The same feeds again: nothing new.
  RunResult second = collect(site);
  // The site kept its records from the first run, so the same 28 are collected and 26 succeed
  // again, but none is new and the store stays at 11.
  EXPECT_EQ(report_value(second.out, "总采集数据"), 28);
  EXPECT_EQ(report_value(second.out, "新增"), 0);
  EXPECT_EQ(report_value(second.out, "成功处理"), 26);
  EXPECT_EQ(site.records().size(), 11u);
}

// The totals must equal those of the message replies, so the reply style cannot change what a run
// reports.
TEST_F(EndToEndTest, SitesThatReplyWithCountsAreCountedByThem) {
  DemoSite site({"--data-replies"});
  RunResult result = collect(site);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(report_value(result.out, "总采集数据"), 28);
  EXPECT_EQ(report_value(result.out, "新增"), 22);
  EXPECT_EQ(report_value(result.out, "成功处理"), 26);
}

TEST_F(EndToEndTest, WrongPasswordFailsEveryRecordAndFiltersCountOnce) {
  DemoSite site({"--pass", "another-receive-pass-2024"});
  RunResult result = collect(site, R"("filter_keywords": ["长安"])");
  ASSERT_EQ(result.status, 0) << result.err;
  long collected = report_value(result.out, "总采集数据");
  long filtered = report_value(result.out, "被过滤");
  EXPECT_EQ(collected, 28);
  EXPECT_GE(filtered, 1);
  EXPECT_EQ(report_value(result.out, "成功处理"), 0);
  // Whatever the filter lets through fails exactly once, whether the site refuses it or it is
  // stopped before its post.
  EXPECT_EQ(report_value(result.out, "入库失败"), collected - filtered);
  EXPECT_TRUE(site.records().empty());
}

}  // namespace
