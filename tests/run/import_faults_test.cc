// Whole runs against a site that has a bad minute: the transport seam puts
// the trouble between the collector and an in-process MacCMS site, time is
// a fake clock. Every run must end, add up, and leave every record on the
// site exactly once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/json.h"
#include "support/fake_clock.h"
#include "support/fake_receive_site.h"
#include "support/fake_site_run.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;
using testing_support::FakeClock;
using testing_support::FakeReceiveSite;
using testing_support::LogCapture;
using Trouble = FakeReceiveSite::Trouble;
using Decision = FakeReceiveSite::Decision;

constexpr int kRecords = 40;
constexpr const char* kPassword = "PeerPass20240601";

// What a run reports next to what the site really holds, so a test can tell a wrong count from a
// lost record.
struct Outcome {
  report::Totals totals;
  std::size_t stored = 0;
};

class ImportFaultsTest : public ::testing::Test {
 protected:
  // Runs the collector once against the site and checks the sums that hold in each of these tests.
  // A run that ends early passes a smaller collected, because records it never got to are not
  // counted.
  Outcome collect(FakeReceiveSite& site, const Json& changes = Json::object(),
                  std::int64_t collected = kRecords) {
    Json document = testing_support::fake_site_config(kPassword);
    document.update({{"threads", 4}, {"min_request_delay", 0}, {"max_request_delay", 0}});
    // Applied last so that a test can override the defaults above, as the outage test does with
    // one thread instead of four.
    document.update(changes);
    // Braced initializers are evaluated from left to right, so the run has finished before the
    // stored records are counted.
    Outcome outcome{testing_support::run_against(site, document, out, clock).totals,
                    site.stored().size()};
    const report::Totals& t = outcome.totals;
    EXPECT_EQ(t.collected, collected);
    EXPECT_EQ(t.success, t.inserted + t.updated + t.no_update);
    return outcome;
  }

  LogCapture log{Level::kInfo};
  FakeClock clock;
  std::ostringstream out;
};

TEST_F(ImportFaultsTest, ConnectionsRefusedForThreeSecondsMidRunLoseNothing) {
  // Negative means the outage has not begun. The first ten posts pass and the eleventh sets the
  // start; if the fake clock then reads 5, posts are refused until it reads 8. Real time plays no
  // part, so the outage ends only as the clock is moved on.
  double down_since = -1;
  FakeReceiveSite site(kPassword, kRecords, [&](int nth) {
    if (nth < 11) return Decision{};
    if (down_since < 0) down_since = clock.now();
    return clock.now() < down_since + 3 ? Decision{Trouble::kRefuse} : Decision{};
  });
  Outcome outcome = collect(site);
  EXPECT_EQ(outcome.totals.success, kRecords);
  EXPECT_EQ(outcome.totals.inserted, kRecords);
  EXPECT_EQ(outcome.stored, static_cast<std::size_t>(kRecords));
  EXPECT_TRUE(log.has_containing(Level::kWarning, "次失败: Connection refused"));
}

TEST_F(ImportFaultsTest, AGatewayErrorOnEveryOtherPostIsRetried) {
  FakeReceiveSite site(kPassword, kRecords, [](int nth) {
    // The number counts posts, not records, so a retry gets a new number and may land on an even
    // one and fail again. The run must still bring every record through.
    return nth % 2 == 0 ? Decision{Trouble::kAnswer, 502, {}} : Decision{};
  });
  Outcome outcome = collect(site);
  EXPECT_EQ(outcome.totals.success, kRecords);
  EXPECT_EQ(outcome.totals.failed, 0);
  EXPECT_EQ(outcome.stored, static_cast<std::size_t>(kRecords));
  EXPECT_TRUE(log.has_containing(Level::kWarning, "导入请求第 1 次失败: HTTP状态码 502，"));
}

TEST_F(ImportFaultsTest, ARecordStoredBeforeTheConnectionBrokeCountsOnceAsUnchanged) {
  FakeReceiveSite site(kPassword, kRecords, [](int nth) {
    // The fifth post is stored but its reply is lost. The retry then finds the record already
    // there and is answered as unchanged, which gives 39 inserted and 1 without update, still 40
    // in all.
    return nth == 5 ? Decision{Trouble::kStoreThenBreak} : Decision{};
  });
  Outcome outcome = collect(site);
  EXPECT_EQ(outcome.totals.success, kRecords);
  EXPECT_EQ(outcome.totals.inserted, kRecords - 1);
  EXPECT_EQ(outcome.totals.no_update, 1);
  EXPECT_EQ(outcome.stored, static_cast<std::size_t>(kRecords));
}

TEST_F(ImportFaultsTest, TooManyRequestsWaitsAsRetryAfterSays) {
  FakeReceiveSite site(kPassword, kRecords, [](int nth) {
    return nth == 3 ? Decision{Trouble::kAnswer, 429, {{"Retry-After", "2"}}} : Decision{};
  });
  Outcome outcome = collect(site);
  EXPECT_EQ(outcome.totals.success, kRecords);
  EXPECT_EQ(outcome.stored, static_cast<std::size_t>(kRecords));
  std::vector<double> sleeps = clock.sleeps();
  // Looks for a sleep of exactly 2 seconds anywhere in the list, since other waits may be recorded
  // around it.
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 2.0), sleeps.end());
}

TEST_F(ImportFaultsTest, ASiteGoneLongerThanTheOutageWaitEndsTheRunAndLeavesTheRestUncounted) {
  FakeReceiveSite site(kPassword, kRecords,
                       [](int nth) { return nth > 6 ? Decision{Trouble::kRefuse} : Decision{}; });
  // Six stored, the seventh in flight when the site was given up; the rest
  // were never posted and are left for the next run.
  Outcome outcome = collect(site, {{"site_outage_wait", 60}, {"threads", 1}}, 7);
  // Six successes and one failure make the 7 collected; the other 33 of the 40 appear only in the
  // log message about the rest of the page.
  EXPECT_EQ(outcome.totals.success, 6);
  EXPECT_EQ(outcome.totals.failed, 1);
  EXPECT_EQ(outcome.stored, 6u);
  EXPECT_TRUE(log.has(Level::kWarning, "等待目标站点恢复超时(60 秒)，继续导入的数据将直接失败"));
  EXPECT_TRUE(log.has(Level::kInfo, "本次运行已停止，本页剩余 33 条数据未提交"));
  EXPECT_NE(out.str().find("站点持续不可用 60 秒，本次运行提前结束\n"), std::string::npos);
}

TEST_F(ImportFaultsTest, ZeroRetriesAndNoOutageWaitKeepOnePostPerRecord) {
  // Without retries each record has a single post, so every even post is a final failure: 20 of 40
  // succeed and 20 fail.
  FakeReceiveSite site(kPassword, kRecords, [](int nth) {
    return nth % 2 == 0 ? Decision{Trouble::kRefuse} : Decision{};
  });
  Outcome outcome = collect(site, {{"post_retries", 0}, {"site_outage_wait", 0}});
  EXPECT_EQ(outcome.totals.success, kRecords / 2);
  EXPECT_EQ(outcome.totals.failed, kRecords / 2);
  // Refused posts count as exchanges too, so exactly 40 shows that nothing was sent a second time.
  EXPECT_EQ(site.exchanges(), kRecords);
}

}  // namespace
