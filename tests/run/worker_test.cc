// The task worker inside a whole run: feeds and a receive API served on
// 127.0.0.1, time through a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "common/json.h"
#include "config/refusal.h"
#include "run/collector.h"
#include "run/page_buffer.h"
#include "support/collector_options.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/printed_report.h"
#include "support/run_config.h"
#include "support/test_server.h"

namespace {

using common::Json;
using common::Level;
using testing_support::FakeClock;
using testing_support::LogCapture;
using testing_support::Reply;
using testing_support::report_value;
using testing_support::TestServer;

// With `playable` false the play URL is empty, which is what makes validation refuse the record.
// The name comes from `n`, so different numbers give different records.
Json item(int n, bool playable = true) {
  Json it = {{"vod_id", n},
             {"vod_name", "影片" + std::to_string(n)},
             {"type_name", "电影"},
             {"vod_remarks", "HD"}};
  it["vod_play_url"] = playable ? "第01集$http://v.example/" + std::to_string(n) + ".m3u8" : "";
  return it;
}

Reply json_reply(const Json& body) { return testing_support::json_reply(body.dump()); }

class WorkerTest : public ::testing::Test {
 protected:
  // The receive API answers each post with code 1 and the inserted message, so in these tests a
  // posted record is counted under 新增. A test only has to serve its feeds.
  WorkerTest() {
    Reply inserted = json_reply({{"code", 1}, {"msg", "新加入库，成功ok。"}});
    server.serve("/api.php/receive/vod", inserted);
  }

  // `update` replaces whole top-level keys of the base document. Tests that need other thread
  // counts or pauses overwrite them on the returned document before calling `make`.
  Json config(const Json& sources) {
    Json document = testing_support::run_config(server.url("/"), "0123456789abcdef", sources);
    document.update({// An id in text form: the run maps with the converted one.
                     {"category_mapping", {{"电影", "1"}}},
                     {"threads", 2},
                     {"min_request_delay", 0},
                     {"max_request_delay", 0},
                     {"logging", {{"level", "DEBUG"}}}});
    return document;
  }

  // A setting that is refused throws from here, before `run()` is called. The collector prints its
  // report into `out` and takes its pauses from `clock`, so a test can read both afterwards.
  std::unique_ptr<run::MacCmsCollector> make(const Json& document) {
    return std::make_unique<run::MacCmsCollector>(config::read_configuration(document),
                                                  testing_support::test_options(out, &clock));
  }

  std::size_t posts() { return server.requests_to("/api.php/receive/vod").size(); }
  // A figure of the report the run printed.
  long printed(const std::string& label) const { return report_value(out.str(), label); }

  // A feed of `count` pages of one record each that validation refuses; its URL.
  std::string serve_pages(int count) {
    // `count` is captured by value because the handler runs long after `serve_pages` has returned.
    // A request without `pg` is page 1. As validation refuses the records, nothing is posted and
    // no post pause mixes with the fetch pauses.
    server.on("/paged", [count](const testing_support::RecordedRequest& request) {
      int page = request.param("pg").empty() ? 1 : std::stoi(request.param("pg"));
      return json_reply(
          {{"page", page}, {"pagecount", count}, {"list", Json::array({item(page, false)})}});
    });
    return server.url("/paged?ac=videolist");
  }
  std::size_t collector_pages() { return server.requests_to("/paged").size(); }

  // The tests hold their collector in a local variable, so it is destroyed, and its workers
  // joined, before these members go away.
  FakeClock clock;
  std::ostringstream out;
  TestServer server;
  LogCapture capture;
};

TEST_F(WorkerTest, CountsCollectedAndRefusedItemsOncePerPage) {
  Json list = Json::array();
  // Records 1 to 3 are unplayable and 4 to 12 playable: 12 collected = 3 filtered + 9 posted.
  for (int i = 1; i <= 12; ++i) list.push_back(item(i, i > 3));
  server.serve("/feed", json_reply({{"list", list}}));
  auto collector = make(config({{{"url", server.url("/feed?ac=list")}, {"remark", "站A"}}}));
  collector->run();

  EXPECT_EQ(printed("总采集数据"), 12);
  EXPECT_EQ(printed("被过滤"), 3);
  EXPECT_EQ(printed("成功处理"), 9);
  EXPECT_EQ(printed("新增"), 9);
  EXPECT_EQ(printed("入库失败"), 0);
  EXPECT_EQ(posts(), 9u);
  EXPECT_TRUE(capture.has(Level::kInfo, "当前已采集 12 条数据"));
  EXPECT_TRUE(capture.has(Level::kInfo, "数据验证: 通过 9/12 条，过滤 3 条"));
  // Each record is prepared once: the remark reaches the site once.
  auto first = server.requests_to("/api.php/receive/vod").at(0);
  // The remark is appended to the record's own "HD". Preparing the record twice would append it
  // twice and give "HD - 站A - 站A".
  EXPECT_EQ(first.param("vod_remarks"), "HD - 站A");
  EXPECT_EQ(first.param("type_id"), "1");
  EXPECT_EQ(capture.count(Level::kInfo, "处理完成 12 条数据"), 1);
}

TEST_F(WorkerTest, SmallPagesAndFullyRefusedPages) {
  Json nine = Json::array();
  for (int i = 1; i <= 9; ++i) nine.push_back(item(i));
  server.serve("/nine", json_reply({{"list", nine}}));
  server.serve("/refused", json_reply({{"list", {item(20, false), item(21, false)}}}));
  auto collector =
      make(config({{{"url", server.url("/nine")}}, {{"url", server.url("/refused")}}}));
  collector->run();

  EXPECT_EQ(printed("总采集数据"), 11);
  EXPECT_EQ(printed("被过滤"), 2);
  // The progress line appears for the page of 12 in the test above, but not for these pages of 9
  // and 2, though their 11 records are still counted in the total.
  EXPECT_FALSE(capture.has_containing(Level::kInfo, "当前已采集"));
  EXPECT_TRUE(capture.has(Level::kWarning, "采集到的 2 条数据全部验证未通过"));
  EXPECT_EQ(posts(), 9u);
}

TEST_F(WorkerTest, EmptyPageIsLoggedWithTheWindowedUrl) {
  server.serve("/empty", json_reply({{"list", Json::array()}}));
  auto collector = make(config({{{"url", server.url("/empty?ac=list")}, {"hours", 24}}}));
  collector->run();
  // The 24 hours become `h=24`, joined with "&" because the URL already has a query. The log shows
  // the URL as requested, not as configured.
  EXPECT_TRUE(capture.has(Level::kInfo, "本页没有数据: " + server.url("/empty?ac=list&h=24")));
  EXPECT_FALSE(capture.has_containing(Level::kWarning, "没有采集到有效数据"));
  EXPECT_EQ(printed("总采集数据"), 0);
}

TEST_F(WorkerTest, HoursThatAreNotANumberAreIgnoredAndTheSourceRunsWithoutAWindow) {
  server.serve("/a", json_reply({{"list", {item(1)}}}));
  server.serve("/b", json_reply({{"list", {item(2)}}}));
  auto collector =
      make(config({{{"url", server.url("/a")}, {"hours", "24"}}, {{"url", server.url("/b")}}}));
  collector->run();
  EXPECT_FALSE(capture.has_containing(Level::kError, "处理任务异常: "));
  ASSERT_EQ(server.requests_to("/a").size(), 1u);
  // The text "24" adds no `h` parameter, so the target stays exactly as configured.
  EXPECT_EQ(server.requests_to("/a")[0].target, "/a");
  EXPECT_EQ(server.requests_to("/b").size(), 1u);
  EXPECT_EQ(printed("成功处理"), 2);
}

TEST_F(WorkerTest, PauseBoundsComeInEitherOrder) {
  Json document = config({{{"url", serve_pages(8)}}});
  document["threads"] = 1;
  document["min_request_delay"] = 3;
  document["max_request_delay"] = 1;
  auto collector = make(document);
  collector->run();
  collector.reset();  // joins the workers, so every pause was taken
  // The refused records cause no posts, so these are fetch pauses only. If f fetch threads share
  // the 8 pages, each skips one pause and 8 - f remain; the bounds below accept f from 1 to
  // `run::kPagesPerWorker`.
  auto sleeps = clock.sleeps();
  // A fetch thread pauses before each of its requests but its first.
  ASSERT_GE(sleeps.size(), 8 - run::kPagesPerWorker);
  ASSERT_LT(sleeps.size(), 8u);
  for (double s : sleeps) {
    EXPECT_GE(s, 1.0);
    EXPECT_LE(s, 3.0);
  }
}

// `post_pause` is the pause after each posted record; the fetch's pauses
// between feed pages keep the request delays.
TEST_F(WorkerTest, PostPauseFollowsRecordsAndRequestDelaysSeparatePages) {
  server.on("/paged", [](const testing_support::RecordedRequest& request) {
    int page = request.param("pg").empty() ? 1 : std::stoi(request.param("pg"));
    // Page p holds records 2p and 2p + 1, so the four pages give 2 to 9: eight records with no
    // name repeated.
    return json_reply(
        {{"page", page}, {"pagecount", 4}, {"list", {item(2 * page), item(2 * page + 1)}}});
  });
  Json document = config({{{"url", server.url("/paged?ac=videolist")}}});
  document["threads"] = 1;
  // Equal bounds leave one possible value: a request pause is exactly 3 and a post pause exactly
  // 7, so the counts below can tell them apart.
  document["min_request_delay"] = 3;
  document["max_request_delay"] = 3;
  document["post_pause"] = {7, 7};
  auto collector = make(document);
  collector->run();
  collector.reset();  // joins the workers, so every pause was taken
  ASSERT_EQ(server.requests_to("/api.php/receive/vod").size(), 8u);
  std::vector<double> sleeps = clock.sleeps();
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 7.0), 8);
  const auto page_pauses = std::count(sleeps.begin(), sleeps.end(), 3.0);
  // A fetch thread pauses before each of its requests but its first.
  EXPECT_GE(page_pauses, 1);
  EXPECT_LT(page_pauses, 4);
  // The two kinds add up to the whole list, so the run slept for no other reason.
  EXPECT_EQ(static_cast<std::size_t>(8 + page_pauses), sleeps.size());
}

// A pause no run could draw ends start-up before a page is read.
TEST_F(WorkerTest, PauseBoundsThatAreTextsEndStartUp) {
  Json document = config({{{"url", serve_pages(8)}}});
  document["threads"] = 1;
  document["min_request_delay"] = "0.5";
  try {
    make(document);
    // Reached only when `make` did not throw; without it the test would pass with the setting
    // accepted.
    ADD_FAILURE() << "the run was made";
  } catch (const config::RunRefusal& refusal) {
    EXPECT_EQ(refusal.message(), "'min_request_delay' 应为秒数，而不是文本 '0.5'");
  }
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_EQ(collector_pages(), 0u);
}

TEST_F(WorkerTest, ARecordThatCannotBePreparedFailsAloneAndThePageGoesOn) {
  Json list = Json::array({item(1), item(2), item(3)});
  list[1]["type_name"] = 123;  // a number where a name belongs
  list[1]["type_id"] = 5;
  server.serve("/feed", json_reply({{"list", list}}));
  // Run once with a null remark and once with a text, since the remark takes part in preparing a
  // record.
  for (Json remark : {Json(), Json("站A")}) {
    LogCapture records;
    auto collector = make(config({{{"url", server.url("/feed")}, {"remark", remark}}}));
    // Without clearing, the second pass could read its figures from the first pass's report.
    out.str("");
    collector->run();
    EXPECT_EQ(printed("总采集数据"), 3) << remark;
    EXPECT_EQ(printed("成功处理"), 2) << remark;
    EXPECT_EQ(printed("入库失败"), 1) << remark;
    // The failed record still has exactly one outcome: 3 = 0 filtered + 2 stored + 1 failed.
    EXPECT_EQ(printed("总采集数据"), printed("被过滤") + printed("成功处理") + printed("入库失败"))
        << remark;
    EXPECT_TRUE(records.has_containing(Level::kError, "第 2 条数据处理异常: ")) << remark;
    EXPECT_TRUE(records.has_containing(Level::kError, " - 《影片2》")) << remark;
  }
}

}  // namespace
