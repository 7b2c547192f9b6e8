// The dry run's sink: every record shown on the console with its source
// named, counted as a success that stores nothing, and nothing posted.
#include "run/dry_run_sink.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cms/dry_run.h"
#include "config/configuration.h"
#include "support/log_capture.h"
#include "support/records.h"

namespace {

using common::Json;
using common::Level;

// Members are built in the order they are declared, so the log capture is in place before the
// configuration is read, and the settings, mapping, counters and console exist before the sink
// that is given them.
class DryRunSinkTest : public ::testing::Test {
 protected:
  DryRunSinkTest()
      : configuration(config::read_configuration(
            {{"maccms_url", "http://127.0.0.1:9/"},
             {"api_key", "key"},
             {"collect_urls", Json::array({{{"url", "http://feed.test/"}}})},
             {"category_mapping", {{"电影", 1}}}})),
        console(
            out, [](int) {}, true),
        sink(configuration.settings, configuration.category_mapping, counters, console) {}

  testing_support::LogCapture log;
  config::Configuration configuration;
  std::ostringstream out;
  report::Counters counters;
  report::Console console;
  run::DryRunSink sink;
  const source::PageContext page{0, "http://feed.test/?pg=2", " [来源: 站A]"};
};

TEST_F(DryRunSinkTest, EachRecordIsOneLineAndOneSuccessThatStoresNothing) {
  // The second is no object: the import would fail it.
  process::Records records = testing_support::records_of(
      Json::array({{{"vod_name", "甲"}, {"type_name", "电影"}, {"type_id", 1}}, 5}), page.kind);
  sink.take(records, page);

  std::string shown = out.str();
  EXPECT_TRUE(shown.starts_with("【试运行】《甲》 分类 电影 → 1")) << shown;
  // Finding the end of the first line joined to the start of the second shows that the first
  // closes with its source naming and that nothing is printed between the two.
  std::size_t second = shown.find(" [来源: 站A]\n【试运行】《");
  ASSERT_NE(second, std::string::npos) << shown;
  EXPECT_NE(shown.find("》 无法处理: ", second), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with(" [来源: 站A]\n")) << shown;
  report::Totals totals = counters.snapshot();
  EXPECT_EQ(totals.success, 1);
  // A dry run raises success without any of the three outcomes, so here success is not their sum.
  EXPECT_EQ(totals.inserted + totals.updated + totals.no_update, 0);
  EXPECT_EQ(totals.failed, 1);
  EXPECT_EQ(counters.counted().failed.kept.at(0).page_url, page.url);
  // Positions in the log message count from 1: the bare 5 at index 1 of the array is reported as
  // record 2.
  EXPECT_TRUE(log.has_containing(Level::kError, "第 2 条数据试运行异常: "));
  EXPECT_FALSE(sink.posts());
}

TEST_F(DryRunSinkTest, RefusalsFailuresAndTheRunsStartAreShown) {
  sink.begin_run();
  EXPECT_TRUE(log.has(Level::kInfo, "试运行: 不会向站点提交任何数据"));
  process::Verdict refused;
  refused.title = "丙";
  refused.reason = "缺少播放链接";
  sink.refused(refused, page);
  sink.unprepared("丁", "type_name must be text", page);
  // The whole output is compared, so it also shows that begin_run writes its notice to the log and
  // nothing to the console. The source naming brings its own leading space and is appended as it
  // stands.
  EXPECT_EQ(out.str(), cms::refusal_line(refused) + page.source_naming + "\n" +
                           cms::dry_run_failure_line("丁", "type_name must be text") +
                           page.source_naming + "\n");
  EXPECT_EQ(counters.snapshot().collected, 0) << "the worker counts refusals, not the sink";
}

}  // namespace
