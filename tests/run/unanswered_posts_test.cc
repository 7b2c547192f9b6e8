// Whole runs whose posts lose their replies, or whose site refuses 4-byte
// characters or stays down: every record either has one outcome the report
// can explain, or is not counted at all. Transport seam and fake clock.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/json.h"
#include "support/fake_clock.h"
#include "support/fake_receive_site.h"
#include "support/fake_site_run.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using testing_support::FakeClock;
using testing_support::FakeReceiveSite;
using testing_support::LogCapture;
using Trouble = FakeReceiveSite::Trouble;
using Decision = FakeReceiveSite::Decision;

constexpr const char* kPassword = "PeerPass20240601";

class UnansweredPostsTest : public ::testing::Test {
 protected:
  // A run from the site's feed with the given changes to the defaults.
  report::Totals collect(FakeReceiveSite& site, const Json& changes = Json::object()) {
    Json document = testing_support::fake_site_config(kPassword);
    document.update(changes);
    began = clock.now();
    testing_support::FakeSiteRun run = testing_support::run_against(site, document, out, clock);
    had_errors = run.had_errors;
    return run.totals;
  }

  LogCapture log{Level::kInfo};
  FakeClock clock;
  std::ostringstream out;
  double began = 0;
  bool had_errors = false;
};

TEST_F(UnansweredPostsTest, FourByteCharactersOnASiteWithAUtf8Table) {
  const std::string stripped_line =
      "笑😀 含 4 字节字符(表情等)，站点数据表不支持，已去除后重新提交 (2 个字符, 字段: vod_name, "
      "vod_content)";
  struct Case {
    const char* mode;
    int exchanges;  // for 3 records
    std::int64_t success;
    bool stripped_warning;
  } cases[] = {
      {"auto", 4, 3, true},    // the empty reply, then the record without the emoji
      {"strip", 3, 3, false},  // removed before the first post
      {"keep", 3, 2, false},   // failed, with the hint
  };
  for (const auto& c : cases) {
    LogCapture records(Level::kInfo);
    FakeReceiveSite site(kPassword, 3);
    site.refuse_four_byte_chars();
    site.retitle_first("笑😀");
    report::Totals totals = collect(site, {{"four_byte_chars", c.mode}, {"threads", 1}});
    EXPECT_EQ(totals.success, c.success) << c.mode;
    EXPECT_EQ(site.exchanges(), c.exchanges) << c.mode;
    EXPECT_EQ(site.stored().count("笑"), c.success == 3 ? 1u : 0u) << c.mode;
    EXPECT_EQ(records.has_containing(Level::kWarning, stripped_line), c.stripped_warning)
        << c.mode << testing::PrintToString(records.messages(Level::kWarning));
    EXPECT_EQ(records.has_containing(Level::kWarning, "《笑😀》记录含 4 字节字符(表情等)"),
              c.success < 3)
        << c.mode;
  }
}

TEST_F(UnansweredPostsTest, ARepeatAnsweredNoUpdateAfterALostReplyIsTheFirstPostsSuccess) {
  FakeReceiveSite site(kPassword, 3, [](int nth) {
    return nth == 1 ? Decision{Trouble::kStoreThenBreak} : Decision{};
  });
  report::Totals totals = collect(site, {{"threads", 1}});
  EXPECT_EQ(totals.success, 3);
  EXPECT_EQ(totals.inserted, 2);
  EXPECT_EQ(totals.no_update, 1);
  EXPECT_EQ(totals.resent, 1);
  EXPECT_EQ(totals.unconfirmed, 0);
  std::vector<std::string> infos;
  for (const std::string& line : log.messages(Level::kInfo)) {
    if (line.find("首次提交未收到站点回复") != std::string::npos) infos.push_back(line);
  }
  EXPECT_EQ(infos, (std::vector<std::string>{
                       "《影片1》首次提交未收到站点回复，重发后站点答无需更新: 应已由首次提交保存 "
                       "[来源: http://feeds.test/feed?ac=videolist]"}));
  EXPECT_NE(out.str().find("无需更新: 1 条 (其中重发后确认: 1条)\n"), std::string::npos)
      << out.str();
}

TEST_F(UnansweredPostsTest, AWholeAnswerBeforeTheConnectionBrokeIsTheSitesAnswer) {
  FakeReceiveSite site(kPassword, 3, [](int nth) {
    return nth == 2 ? Decision{Trouble::kStoreThenCutShort} : Decision{};
  });
  report::Totals totals = collect(site, {{"threads", 1}});
  EXPECT_EQ(totals.success, 3);
  EXPECT_EQ(totals.inserted, 3);
  EXPECT_EQ(site.exchanges(), 3) << "an answered post is not repeated";
}

TEST_F(UnansweredPostsTest, PostsNeverAnsweredFailUnconfirmedWithTheFirstAndLastError) {
  // The first post is sent and gets no reply; its repeats find no connection.
  FakeReceiveSite site(kPassword, 2, [](int nth) {
    if (nth == 1) return Decision{Trouble::kSilent};
    return nth <= 6 ? Decision{Trouble::kRefuse} : Decision{};
  });
  report::Totals totals = collect(site, {{"threads", 1}, {"site_outage_wait", 0}});
  EXPECT_EQ(totals.failed, 1);
  EXPECT_EQ(totals.unconfirmed, 1);
  EXPECT_EQ(totals.success, 1);
  std::string reason =
      "导入请求异常: 已发送但未收到站点回复，站点可能已保存 (第一次: 读取超时; 最后一次: "
      "Connection refused)";
  EXPECT_TRUE(
      log.has(Level::kError,
              "第 1 条数据" + reason + " - 《影片1》 [来源: http://feeds.test/feed?ac=videolist]"));
  EXPECT_NE(out.str().find("入库失败: 1 条 (其中未确认: 1条)\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(", 失败: 1, 未确认: 1, 耗时: "), std::string::npos) << out.str();
}

// The site's workers stall: every request waits in its queue past the read
// time-out, and when they wake they handle the queue at once, each checking
// for its name before any stores. A record is posted again only after the
// site answered a request sent after its last post, so the queue never holds
// two copies of one record and nothing is stored twice.
TEST_F(UnansweredPostsTest, AStalledSiteNeverHoldsTwoCopiesOfARecord) {
  for (int threads : {1, 3}) {
    FakeReceiveSite site(kPassword, 6,
                         [](int nth) { return nth <= 12 ? Decision{Trouble::kHold} : Decision{}; });
    site.pass_time_on(clock);
    out.str("");
    report::Totals totals = collect(site, {{"threads", threads}});
    EXPECT_EQ(site.most_copies_held(), 1) << threads << " threads";
    EXPECT_EQ(site.stored().size(), 6u) << threads << " threads";
    EXPECT_EQ(totals.success, 6) << threads << " threads";
    EXPECT_EQ(totals.inserted + totals.no_update, 6) << threads << " threads";
    EXPECT_EQ(totals.resent, totals.no_update) << threads << " threads";
    EXPECT_GT(totals.resent, 0) << threads << " threads";
    EXPECT_TRUE(log.has_containing(
        Level::kInfo,
        "》的提交已发送但未收到站点回复，可能仍在站点队列中: 站点答复其后的请求之前不重发"))
        << threads << " threads";
  }
}

// A post that found no connection was never sent: its retry is not held
// back, while one sent without a reply waits for an answered probe.
TEST_F(UnansweredPostsTest, OnlyAPostThatWasSentWaitsForTheSiteToAnswerALaterRequest) {
  struct Case {
    Trouble first;
    int exchanges;  // for the one record
  } cases[] = {{Trouble::kRefuse, 2}, {Trouble::kSilent, 3}, {Trouble::kStoreThenBreak, 3}};
  for (const auto& c : cases) {
    FakeReceiveSite site(kPassword, 1,
                         [&](int nth) { return nth == 1 ? Decision{c.first} : Decision{}; });
    site.pass_time_on(clock);
    report::Totals totals = collect(site, {{"threads", 1}});
    EXPECT_EQ(totals.success, 1) << static_cast<int>(c.first);
    EXPECT_EQ(site.exchanges(), c.exchanges) << static_cast<int>(c.first);
  }
}

// The site stored the record, and the reply that came cannot tell so: one
// over the size cap, or a gateway's 502, 503 or 504. The record counts as
// unconfirmed, never as a plain failure; a repeat the site answers confirms
// it. After a gateway's time-out the site may still be working on the post,
// so its repeat waits for an answered probe.
TEST_F(UnansweredPostsTest, AStoredRecordWhoseReplyCannotBeReadIsUnconfirmed) {
  struct Case {
    const char* name;
    Trouble trouble;
    long status;
    int troubled_exchanges;  // from the first
    std::int64_t success, unconfirmed, resent;
    int exchanges;
  } cases[] = {
      {"over the size cap", Trouble::kStoreThenTooLarge, 0, 1, 0, 1, 0, 1},
      {"502, then answered", Trouble::kStoreThenAnswer, 502, 1, 1, 0, 1, 2},
      {"504, then answered", Trouble::kStoreThenAnswer, 504, 1, 1, 0, 1, 3},
      {"503 every time", Trouble::kStoreThenAnswer, 503, 100, 0, 1, 0, 6},
  };
  for (const auto& c : cases) {
    LogCapture lines(Level::kWarning);
    FakeReceiveSite site(kPassword, 1, [&](int nth) {
      return nth <= c.troubled_exchanges ? Decision{c.trouble, c.status} : Decision{};
    });
    out.str("");
    report::Totals totals = collect(site, {{"threads", 1}, {"site_outage_wait", 0}});
    EXPECT_EQ(site.stored().count("影片1"), 1u) << c.name;
    EXPECT_EQ(totals.success, c.success) << c.name;
    EXPECT_EQ(totals.failed, 1 - c.success) << c.name;
    EXPECT_EQ(totals.unconfirmed, c.unconfirmed) << c.name;
    EXPECT_EQ(totals.resent, c.resent) << c.name;
    EXPECT_EQ(site.exchanges(), c.exchanges) << c.name;
    bool told = lines.has_containing(Level::kError, "站点可能已保存") ||
                lines.has_containing(Level::kWarning, "站点可能已保存");
    EXPECT_EQ(told, c.unconfirmed == 1) << c.name;
  }
}

// The site goes away for good on the last record of a page: the run ends
// early and counts that record failed, but its page is not done, so the
// next run with --resume reads the page again and posts it.
TEST_F(UnansweredPostsTest, ARecordFailedAtTheEarlyEndIsPostedByTheResume) {
  testing_support::TempDir dir;
  Json changes = {{"threads", 1}, {"site_outage_wait", 20}, {"state_file", dir.path("state.json")}};
  bool site_down = true;
  FakeReceiveSite site(kPassword, 2, [&](int nth) {
    return site_down && nth >= 2 ? Decision{Trouble::kSilent} : Decision{};
  });
  site.pass_time_on(clock);
  report::Totals first = collect(site, changes);
  EXPECT_EQ(first.success, 1);
  EXPECT_EQ(first.failed, 1);
  EXPECT_EQ(first.collected, 2);
  EXPECT_EQ(site.stored().count("影片2"), 0u);

  Json state = Json::parse(testing_support::read_file(dir.path("state.json")));
  EXPECT_EQ(state["sources"]["http://feeds.test/feed?ac=videolist"]["done_through_page"], 0)
      << state.dump(2);

  site_down = false;
  out.str("");
  Json document = testing_support::fake_site_config(kPassword);
  document.update(changes);
  testing_support::FakeSiteRun resumed =
      testing_support::run_against(site, document, out, clock, true);
  EXPECT_EQ(site.stored().count("影片2"), 1u) << out.str();
  EXPECT_EQ(resumed.totals.inserted, 1) << out.str();
}

// A site that never answers, or whose replies drip and stop, with the
// default settings: the run ends within its bound whatever the number of
// records, and no record that was never posted is counted collected.
TEST_F(UnansweredPostsTest, ASiteThatStaysDownEndsTheRunWithinItsBound) {
  struct Case {
    const char* name;
    Trouble trouble;
    double bound;  // site_outage_wait + 3 × the time one post can take + 20
  } cases[] = {
      {"silent", Trouble::kSilent, 300 + 3 * 30 + 20},
      {"drips and stops", Trouble::kDripThenStop, 300 + 3 * 120 + 20},
  };
  for (const auto& c : cases) {
    FakeReceiveSite site(kPassword, 10000, [&](int) { return Decision{c.trouble}; });
    site.pass_time_on(clock);
    out.str("");
    report::Totals totals = collect(site);
    EXPECT_LE(clock.now() - began, c.bound) << c.name;
    EXPECT_EQ(totals.collected, totals.failed) << c.name;
    EXPECT_LE(totals.collected, 3) << c.name << ": one record in flight per worker at most";
    EXPECT_EQ(totals.unconfirmed, totals.failed) << c.name;
    EXPECT_TRUE(had_errors) << c.name;
    EXPECT_NE(out.str().find("站点持续不可用 300 秒，本次运行提前结束\n"), std::string::npos)
        << c.name << out.str();
  }
}

}  // namespace
