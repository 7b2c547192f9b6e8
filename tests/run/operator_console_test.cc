// The operator's console inside a whole run: the dry run, the progress line
// on a terminal, and failure lines naming the record and its source. Feeds
// and a receive API served on 127.0.0.1, time through a fake clock.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/files.h"
#include "common/json.h"
#include "run/collector.h"
#include "support/collector_options.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/printed_report.h"
#include "support/run_config.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

using common::Json;
using common::Level;
using testing_support::FakeClock;
using testing_support::LogCapture;
using testing_support::Reply;
using testing_support::TestServer;

// Both the path the test server answers on and the one posts() counts, so a run that submitted
// anything shows up here.
constexpr const char* kEndpoint = "/api.php/receive/vod";

// A record that passes preparation under config(): its category and play source both have a
// mapping there, and its name holds no filter word. Tests spoil a single field to get a filtered
// or failing record. The number goes into the name, which the expected console and log lines then
// repeat.
Json item(int n) {
  return {{"vod_id", n},
          {"vod_name", "影片" + std::to_string(n)},
          {"type_name", "电影"},
          {"vod_play_from", "ckm3u8"},
          {"vod_play_url", "第01集$http://v.example/" + std::to_string(n) + ".m3u8"}};
}

Reply json_reply(const Json& body) { return testing_support::json_reply(body.dump()); }

using testing_support::contains;

// Runs a real collector against a local server that plays both the feeds and the receive API. A
// test serves "/feed", builds a document with config(), takes options(), which ties the run to the
// fixture's stream and clock, and then reads out, the log and the server's requests. All three are
// shared by every run within one test, so a second run has to allow for what the first left
// behind.
class OperatorConsoleTest : public ::testing::Test {
 protected:
  OperatorConsoleTest() {
    // The reply for a site that accepts a record as new, which the totals count as inserted. Tests
    // of failures serve the same path again with another reply before they run.
    server.serve(kEndpoint, json_reply({{"code", 1}, {"msg", "新加入库，成功ok。"}}));
  }

  Json config(const Json& sources) {
    Json document = testing_support::run_config(server.url("/"), "0123456789abcdef", sources);
    // One thread and no delay keep the records in feed order and leave the fake clock alone
    // between them. The progress test sets the delays back to a second because it needs the time
    // to move.
    document.update({{"category_mapping", {{"电影", 1}}},
                     {"play_from_map", {{"ckm3u8", "m3u8"}}},
                     {"filter_keywords", {"预告"}},
                     {"threads", 1},
                     {"min_request_delay", 0},
                     {"max_request_delay", 0}});
    return document;
  }

  run::CollectorOptions options() { return testing_support::test_options(out, &clock); }

  // Counts since the server started, not since the last run: in the dry run test it must still be
  // 0 after two dry runs and then 2 after the real one.
  std::size_t posts() { return server.requests_to(kEndpoint).size(); }

  FakeClock clock;
  std::ostringstream out;
  TestServer server;
  testing_support::TempDir report_dir;
};

TEST_F(OperatorConsoleTest, DryRunPostsNothingAndShowsEveryRecord) {
  Json trailer = item(3);
  // Ends in the filter word that config() sets, so this record is filtered rather than failed.
  trailer["vod_name"] = "影片3预告";
  Json unpreparable = item(4);
  unpreparable["type_name"] = 12;  // a number where a name belongs
  unpreparable["type_id"] = 5;
  server.serve("/feed", json_reply({{"list", {item(1), item(2), trailer, unpreparable}}}));
  Json document = config({{{"url", server.url("/feed")}, {"remark", "站A"}}});
  const std::string mapped = "分类名称 '电影' 精确匹配到分类ID 1";
  // One count for each dry run, compared at the end with the count of the run that posts.
  std::vector<int> mapping_lines;
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "echoing");
    // Both rounds write to the same stream; without clearing it the totals and the quiet round's
    // absent lines would be judged on the earlier output too.
    out.str("");
    // Made anew in each round so that the mapping lines counted below belong to this run alone.
    // They are logged at info level, hence the threshold.
    LogCapture records(Level::kInfo);
    run::CollectorOptions dry = options();
    dry.dry_run = true;
    dry.echo_replies = !quiet;
    dry.report_json_path = report_dir.path() + "/report.json";
    run::MacCmsCollector collector(config::read_configuration(document), dry);
    collector.run();

    EXPECT_EQ(posts(), 0u);
    EXPECT_GE(server.requests_to("/feed").size(), 1u);
    // The four records split into two that would be posted, one filtered and one failed. Inserted,
    // updated and unchanged stay at 0 because only a site's reply could tell them apart.
    report::Totals totals = testing_support::printed_totals(out.str());
    EXPECT_EQ(totals.collected, 4);
    EXPECT_EQ(totals.success, 2);  // would have been posted
    EXPECT_EQ(totals.inserted + totals.updated + totals.no_update, 0);
    EXPECT_EQ(totals.filtered, 1);
    EXPECT_EQ(totals.failed, 1);
    std::string shown = out.str();
    std::vector<std::string> record_lines = {
        "【试运行】《影片1》 分类 电影 → 1 (exact name)，播放源: m3u8 [来源: 站A]\n",
        "【试运行】《影片2》 分类 电影 → 1 (exact name)，播放源: m3u8 [来源: 站A]\n",
        "【试运行】《影片3预告》 已过滤: 含有过滤关键词 '预告' [来源: 站A]\n",
        "【试运行】《影片4》 无法处理: "};
    // Checks both ways: each line has to be there when replies are echoed and has to be missing
    // when they are not. The last expected line stops at the colon, which leaves the wording of
    // the reason open.
    for (const std::string& line : record_lines) EXPECT_EQ(contains(shown, line), !quiet) << line;
    EXPECT_TRUE(contains(shown, "成功处理: 2 条\n")) << shown;
    // Unlike the record lines, the totals and this closing note are printed in quiet runs as well.
    EXPECT_TRUE(shown.ends_with("（试运行：未提交任何数据）\n")) << shown;
    EXPECT_TRUE(records.has(Level::kInfo, "试运行: 不会向站点提交任何数据"));
    mapping_lines.push_back(records.count(Level::kInfo, mapped));
    Json report = Json::parse(testing_support::read_file(dry.report_json_path));
    EXPECT_EQ(report["dry_run"], true);
    EXPECT_EQ(report["totals"]["success"], 2);
  }

  // The same run without --dry-run posts both records.
  out.str("");
  LogCapture records(Level::kInfo);
  run::CollectorOptions real = options();
  real.report_json_path = report_dir.path() + "/real.json";
  run::MacCmsCollector(config::read_configuration(document), real).run();
  EXPECT_EQ(posts(), 2u);
  // The dry run logs each mapping as often as a run that posts.
  EXPECT_EQ(mapping_lines, std::vector<int>(2, records.count(Level::kInfo, mapped)));
  EXPECT_FALSE(contains(out.str(), "试运行"));
  EXPECT_EQ(Json::parse(testing_support::read_file(real.report_json_path))["dry_run"], false);
}

// Files that refuse every write, keeping what was asked.
class RefusingFiles : public common::Files {
 public:
  void replace_file(const std::string& path, std::string_view text) override {
    // Noted before the throw, so the test can read the report text even though the write fails.
    asked.emplace_back(path, text);
    throw common::Failure(common::FailureKind::kSystem, "磁盘已满");
  }
  std::vector<std::pair<std::string, std::string>> asked;
};

TEST_F(OperatorConsoleTest, AReportFileThatCannotBeWrittenMakesTheRunOneWithErrors) {
  server.serve("/feed", json_reply({{"list", {item(1)}}}));
  RefusingFiles files;
  run::CollectorOptions with_report = options();
  // The options hold only a pointer, so files is declared before the collector and outlives it.
  with_report.files = &files;
  with_report.report_json_path = "out/report.json";
  LogCapture records;
  run::MacCmsCollector collector(
      config::read_configuration(config({{{"url", server.url("/feed")}}})), with_report);
  collector.run();
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].first, "out/report.json");
  // The report was complete when it was handed over: the record had been posted and counted before
  // the write was tried.
  EXPECT_EQ(Json::parse(files.asked[0].second)["totals"]["success"], 1);
  EXPECT_TRUE(records.has(Level::kError, "JSON报告无法写入 out/report.json: 磁盘已满"));
  // The lost report is not charged to any record, so the totals look clean and run_had_errors() is
  // what reveals it.
  EXPECT_EQ(testing_support::printed_totals(out.str()).failed, 0);
  EXPECT_TRUE(collector.run_had_errors());
}

// A terminal is forced through the seam; records and progress writes land in
// one transcript, in the order they happened.
TEST_F(OperatorConsoleTest, ProgressLineStaysBelowTheRecordsOnATerminal) {
  server.serve("/feed", json_reply({{"list", {item(1), item(2)}}}));
  Json document = config({{{"url", server.url("/feed")}}});
  document["min_request_delay"] = 1;  // each pause moves the fake clock a second
  document["max_request_delay"] = 1;
  std::vector<std::string> transcript;  // written under the logger's lock
  LogCapture threshold(Level::kInfo);
  // Takes the log messages into the same vector as the progress writes. The word put in front of
  // each entry tells the two kinds apart afterwards.
  common::Logger::instance().set_sink([&](Level, const std::string& message, const std::string&) {
    transcript.push_back("record " + message);
  });
  run::CollectorOptions on_terminal = options();
  on_terminal.stderr_is_terminal = [] { return true; };
  on_terminal.progress_write = [&](std::string_view text) {
    transcript.push_back("terminal " + std::string(text));
  };
  run::MacCmsCollector collector(config::read_configuration(document), on_terminal);
  collector.run();
  // The logger is a single instance that outlives this test, while the sink refers to the local
  // transcript, so it has to be removed before the function ends.
  common::Logger::instance().set_sink({});

  // The carriage return goes to the start of the line and the escape sequence erases from there to
  // its end.
  const std::string clear = "terminal \r\x1b[K";
  std::vector<std::string> drawn;
  // True while a progress line stands on the terminal. Drawing sets it and clearing resets it, so
  // a record that arrives while it is true was written without clearing the line first.
  bool shown = false;
  for (const std::string& entry : transcript) {
    if (entry == clear) {
      shown = false;
    } else if (entry.starts_with("terminal ")) {
      shown = true;
      // Skips the nine characters of "terminal ", leaving the text as it was drawn.
      drawn.push_back(entry.substr(9));
    } else {
      EXPECT_FALSE(shown) << "record written beside the progress line: " << entry;
    }
  }
  EXPECT_FALSE(shown) << "the progress line outlived the run";
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(),
            "进度: 页面 0/1 | 已提交 0 条 (新增 0, 更新 0, 无需更新 0, 失败 0) | 0.0 条/秒");
  // Renewed after each record's pause: two records in two seconds.
  EXPECT_EQ(drawn.back(),
            "进度: 页面 0/1 | 已提交 2 条 (新增 2, 更新 0, 无需更新 0, 失败 0) | 1.0 条/秒");
  EXPECT_FALSE(contains(out.str(), "进度"));
}

TEST_F(OperatorConsoleTest, NoProgressLineWhenStandardErrorIsNoTerminal) {
  server.serve("/feed", json_reply({{"list", {item(1)}}}));
  std::vector<std::string> written;
  run::CollectorOptions piped = options();
  // Only the writer is replaced and no terminal is forced, so any text collected here was drawn
  // without one.
  piped.progress_write = [&](std::string_view text) { written.emplace_back(text); };
  run::MacCmsCollector collector(
      config::read_configuration(config({{{"url", server.url("/feed")}}})), piped);
  collector.run();
  // Shows that a record did go through, without which the empty list would prove nothing.
  EXPECT_EQ(testing_support::printed_totals(out.str()).success, 1);
  EXPECT_TRUE(written.empty());
}

TEST_F(OperatorConsoleTest, FailureLinesNameTheRecordAndItsSource) {
  Json unpreparable = item(2);
  unpreparable["type_name"] = 12;
  unpreparable["type_id"] = 5;
  server.serve("/feed", json_reply({{"list", {item(1), unpreparable}}}));
  // Replaces the fixture's accepting reply. The first record now fails at the site and the second
  // before it is posted, which gives both kinds of failure line in one run.
  server.serve(kEndpoint, json_reply({{"code", 3003}, {"msg", "非法使用err"}}));
  // Without a remark the source is named by its URL, and the value of key must then appear as
  // three asterisks.
  const std::string url_with_key = server.url("/feed?ac=videolist&key=k123");
  struct Case {
    const char* name;
    Json source;
    std::string named;
  };
  const Case cases[] = {
      {"remark", {{"url", server.url("/feed")}, {"remark", "资源站B"}}, " [来源: 资源站B]"},
      {"masked URL",
       {{"url", url_with_key}},
       " [来源: " + server.url("/feed?ac=videolist&key=***") + "]"},
  };
  for (const Case& c : cases) {
    LogCapture records(Level::kInfo);
    run::MacCmsCollector(config::read_configuration(config(Json::array({c.source}))), options())
        .run();
    std::vector<std::string> errors = records.messages(Level::kError);
    EXPECT_TRUE(records.has(Level::kError, "'影片1' 导入失败: 非法使用err" + c.named))
        << c.name << "\n"
        << testing::PrintToString(errors);
    // Stays false when no such line was logged at all, so a missing line fails the test just as a
    // wrong ending does.
    bool preparation_named = false;
    for (const std::string& error : errors) {
      if (error.starts_with("第 2 条数据处理异常: ")) {
        preparation_named = error.ends_with(" - 《影片2》" + c.named);
      }
      EXPECT_FALSE(contains(error, "k123")) << error;
    }
    EXPECT_TRUE(preparation_named) << c.name;
  }
}

TEST_F(OperatorConsoleTest, PostFailureLinesNameTheSource) {
  server.serve("/feed", json_reply({{"list", {item(1)}}}));
  Reply dropped;
  // The connection ends without a usable answer, so the post counts as a failed request and not as
  // a refusal by the site.
  dropped.close_after_body = true;
  server.serve(kEndpoint, dropped);
  Json document = config({{{"url", server.url("/feed")}, {"remark", "站A"}}});
  // One retry makes two attempts: the first failure is a warning that announces the retry, the
  // second is the final error. That is why exactly one of each is expected.
  document["post_retries"] = 1;
  LogCapture records(Level::kInfo);
  run::MacCmsCollector(config::read_configuration(document), options()).run();
  std::vector<std::string> warnings = records.messages(Level::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("《影片1》导入请求第 1 次失败: ")) << warnings[0];
  EXPECT_TRUE(warnings[0].ends_with("秒后重试 [来源: 站A]")) << warnings[0];
  std::vector<std::string> errors = records.messages(Level::kError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("第 1 条数据导入请求异常: ")) << errors[0];
  EXPECT_TRUE(errors[0].ends_with(" - 《影片1》 [来源: 站A]")) << errors[0];
}

}  // namespace
