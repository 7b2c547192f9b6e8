// The end-of-run report as operators and cron jobs use it, from the built
// program against the demo site: per-source lines, the JSON report, the exit
// status with --fail-on-errors, and a quiet console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/printed_report.h"
#include "support/program_runner.h"

namespace {

using common::Json;
using testing_support::DemoSite;
using testing_support::report_value;
using testing_support::RunResult;
using testing_support::TempDir;

// The figures of every per-source line, by label, summed over the sources.
std::map<std::string, long> source_sums(const std::string& out, int& lines) {
  std::map<std::string, long> sums;
  lines = 0;
  // The first [^\n]* is greedy, so the group holds what follows the last " | " of a line; an
  // earlier bar in the address does not shift the figures.
  std::regex line_pattern("来源 \\d+: [^\\n]* \\| ([^\\n]*)");
  // The search takes the leftmost match, so "无需更新: 3" is matched whole from its first character
  // and adds 3 to 无需更新 and nothing to 更新, although the shorter label is its ending.
  std::regex figure("(页数|采集|新增|更新|无需更新|过滤|失败): (\\d+)");
  for (std::sregex_iterator it(out.begin(), out.end(), line_pattern), end; it != end; ++it) {
    ++lines;
    // A named copy, since the inner regex iterator keeps iterators into the string it walks and
    // must not outlive it.
    std::string figures = (*it)[1];
    for (std::sregex_iterator f(figures.begin(), figures.end(), figure); f != end; ++f) {
      sums[(*f)[1]] += std::stol((*f)[2]);
    }
  }
  return sums;
}

// GoogleTest makes a fresh fixture for each test, so tests do not share a directory, while several
// collect calls in one test do. The demo site is left to the tests because they start it with
// different arguments.
class RunReportTest : public ::testing::Test {
 protected:
  RunResult collect(const std::string& config, std::vector<std::string> arguments = {}) {
    dir.write("config.json", config);
    return testing_support::run_collector(dir, std::move(arguments));
  }
  TempDir dir;
};

TEST_F(RunReportTest, SourceLinesAddUpToTheTotalsAndAQuietRunPrintsOnlyTheReport) {
  DemoSite site;
  RunResult result = collect(site.demo_config(), {"--quiet", "--fail-on-errors"});
  ASSERT_EQ(result.status, 0) << result.err;

  // Nothing but the report block and the source block on stdout.
  EXPECT_EQ(result.out.rfind("\n------- 采集统计 -------\n", 0), 0u) << result.out;
  int lines = 0;
  auto sums = source_sums(result.out, lines);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(sums["采集"], report_value(result.out, "总采集数据"));
  EXPECT_EQ(sums["新增"], report_value(result.out, "新增"));
  EXPECT_EQ(sums["更新"], report_value(result.out, "更新"));
  EXPECT_EQ(sums["无需更新"], report_value(result.out, "无需更新"));
  EXPECT_EQ(sums["过滤"], report_value(result.out, "被过滤"));
  EXPECT_EQ(sums["失败"], report_value(result.out, "入库失败"));
  // A fixed number besides the comparisons above, which could also hold if both sides were 0.
  EXPECT_EQ(sums["采集"], 15);
  EXPECT_GE(sums["页数"], 4);  // the JSON feed has several pages
  EXPECT_EQ(result.out.find("没有取得任何页面"), std::string::npos);
  EXPECT_EQ(result.out.find("新加入库"), std::string::npos);
  EXPECT_EQ(site.records().size(), 11u);
}

TEST_F(RunReportTest, FailuresGiveStatusThreeAndAreListedInTheJsonReport) {
  // The site gets a receive password of its own, and all 15 posts come back as failures with the
  // reason 非法使用, as the checks on failed_records below show.
  DemoSite site({"--pass", "another-receive-pass-2024"});
  Json config = Json::parse(site.demo_config());
  // A third source whose path yields no page, so the run has a failed source besides its failed
  // posts; the key in the query is looked for in the output below.
  config["collect_urls"].push_back(
      {{"url", site.url() + "/nosuch/api.php/provide/vod/?ac=videolist&key=feed-secret"}});
  std::string report_path = dir.path() + "/reports/last-run.json";
  std::filesystem::create_directories(dir.path() + "/reports");
  RunResult result = collect(config.dump(), {"--report-json", report_path, "--fail-on-errors"});
  ASSERT_EQ(result.status, 3) << result.err;
  // The attempt counts as one page although nothing was obtained, and the key's value is printed
  // as ***.
  EXPECT_NE(result.out.find("来源 3: " + site.url() +
                            "/nosuch/api.php/provide/vod/?ac=videolist&key=*** | 页数: 1, 采集: 0"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("【失败: 没有取得任何页面】"), std::string::npos);
  EXPECT_EQ(result.out.find("feed-secret"), std::string::npos);

  Json report = Json::parse(testing_support::read_file(report_path));
  EXPECT_EQ(report["schema_version"], 1);
  EXPECT_TRUE(report["started_at"].is_string());
  EXPECT_TRUE(report["finished_at"].is_string());
  EXPECT_TRUE(report["duration_seconds"].is_number());
  for (const char* key :
       {"collected", "success", "inserted", "updated", "unchanged", "filtered", "failed"}) {
    // is_number_integer refuses a count written as a floating-point number such as 15.0, which
    // is_number would let through.
    EXPECT_TRUE(report["totals"][key].is_number_integer()) << key;
  }
  EXPECT_EQ(report["totals"]["failed"], report_value(result.out, "入库失败"));
  EXPECT_EQ(report["totals"]["failed"], 15);
  ASSERT_EQ(report["sources"].size(), 3u);
  EXPECT_EQ(report["sources"][2]["no_page"], true);
  EXPECT_EQ(report["sources"][0]["no_page"], false);
  // 15 listed and 0 left out account for the 15 in totals.failed, so the list is complete.
  ASSERT_EQ(report["failed_records"].size(), 15u);
  EXPECT_EQ(report["failed_records_left_out"], 0);
  for (const Json& record : report["failed_records"]) {
    EXPECT_FALSE(record["title"].get<std::string>().empty());
    EXPECT_TRUE(record["source"].is_string());
    EXPECT_NE(record["page_url"].get<std::string>().find("/api.php/provide/vod/"),
              std::string::npos);
    EXPECT_NE(record["reason"].get<std::string>().find("非法使用"), std::string::npos)
        << record["reason"];
  }
  // Searches the raw file text, so a password in a field that the checks above do not read would
  // be found too.
  EXPECT_EQ(testing_support::read_file(report_path).find("another-receive-pass-2024"),
            std::string::npos);
  EXPECT_EQ(testing_support::read_file(report_path).find("demo-receive-pass-2024"),
            std::string::npos);

  // Without the switch the same run ends as before.
  RunResult plain = collect(config.dump());
  EXPECT_EQ(plain.status, 0) << plain.err;
}

}  // namespace
