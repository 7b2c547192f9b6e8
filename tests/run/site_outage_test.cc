// Posts wait together while the target site is down, for a bounded time.
#include "run/site_outage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace {

using common::Level;
using testing_support::FakeClock;
using testing_support::LogCapture;

TEST(SiteOutageTest, PausesAfterFailuresInARowAndProbesUntilTheSiteAnswers) {
  LogCapture log;
  FakeClock clock;
  int probes = 0;
  run::SiteOutage outage(300, clock, [&] { return ++probes == 4; });

  for (int i = 0; i < 4; ++i) outage.record_unreachable(clock.now());
  outage.record_reachable();  // a reply in between: not down
  for (int i = 0; i < 4; ++i) outage.record_unreachable(clock.now());
  EXPECT_TRUE(outage.wait_until_reachable());
  EXPECT_EQ(probes, 0);

  outage.record_unreachable(clock.now());
  EXPECT_TRUE(outage.wait_until_reachable());
  EXPECT_EQ(probes, 4);
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{5, 5, 5}));
  EXPECT_TRUE(
      log.has(Level::kInfo, "目标站点连续 5 次无法连接，暂停导入，等待站点恢复(最长 300 秒)"));
  EXPECT_TRUE(log.has(Level::kInfo, "目标站点已恢复，继续导入"));
  EXPECT_TRUE(outage.wait_until_reachable());
  EXPECT_EQ(probes, 4);
}

TEST(SiteOutageTest, AWaitThatRunsOutEndsThePausesForTheRun) {
  LogCapture log;
  FakeClock clock;
  int probes = 0;
  run::SiteOutage outage(12, clock, [&] {
    ++probes;
    return false;
  });
  for (int i = 0; i < 5; ++i) outage.record_unreachable(clock.now());
  EXPECT_FALSE(outage.wait_until_reachable());
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{5, 5, 2}));
  EXPECT_TRUE(log.has(Level::kWarning, "等待目标站点恢复超时(12 秒)，继续导入的数据将直接失败"));

  for (int i = 0; i < 5; ++i) outage.record_unreachable(clock.now());
  EXPECT_FALSE(outage.wait_until_reachable());
  EXPECT_EQ(probes, 4);  // no second wait
}

// Failures that each take a long time (time-outs, replies that drip) give
// the site up once the wait has passed since the first of them was sent,
// even before there are enough of them to pause.
TEST(SiteOutageTest, SlowFailuresGiveTheSiteUpAfterTheWaitCountedFromTheFirstSent) {
  LogCapture log;
  FakeClock clock;
  int probes = 0;
  run::SiteOutage outage(300, clock, [&] {
    ++probes;
    return false;
  });
  const double first_sent = clock.now();
  for (int i = 0; i < 2; ++i) {
    clock.advance(120);  // a reply that dripped until the request's deadline
    outage.record_unreachable(clock.now() - 120);
    EXPECT_TRUE(outage.wait_until_reachable()) << i;
  }
  clock.advance(120);
  outage.record_unreachable(first_sent + 240);
  EXPECT_FALSE(outage.wait_until_reachable());
  EXPECT_EQ(probes, 0);
  EXPECT_TRUE(log.has(Level::kWarning, "等待目标站点恢复超时(300 秒)，继续导入的数据将直接失败"));
}

TEST(SiteOutageTest, APauseEndsAtTheWaitCountedFromTheFirstFailureSent) {
  FakeClock clock;
  run::SiteOutage outage(300, clock, [] { return false; });
  const double first_sent = clock.now();
  for (int i = 0; i < 5; ++i) {
    clock.advance(30);  // silent site: each post ends at its time-out
    outage.record_unreachable(clock.now() - 30);
  }
  EXPECT_FALSE(outage.wait_until_reachable());
  EXPECT_DOUBLE_EQ(clock.now(), first_sent + 300);
}

// A receive API that answers the probe while every post times out (a locked
// database) does not hold the run for ever.
TEST(SiteOutageTest, AnsweredProbesDoNotRestartTheWaitOfPostsThatGetNoReply) {
  FakeClock clock;
  run::SiteOutage outage(300, clock, [] { return true; });
  auto time_out_posts = [&](int posts) {
    for (int i = 0; i < posts; ++i) {
      clock.advance(30);
      outage.record_unreachable(clock.now() - 30);
    }
  };
  time_out_posts(5);
  EXPECT_TRUE(outage.wait_until_reachable());  // the probe answered
  time_out_posts(4);
  EXPECT_TRUE(outage.wait_until_reachable());
  time_out_posts(1);  // 300 s after the first post was sent
  EXPECT_FALSE(outage.wait_until_reachable());

  // 360 s of failures, but a post got its reply in between.
  run::SiteOutage recovered(300, clock, [] { return true; });
  for (int i = 0; i < 12; ++i) {
    clock.advance(30);
    recovered.record_unreachable(clock.now() - 30);
    if (i == 6) recovered.record_reachable();
  }
  EXPECT_TRUE(recovered.wait_until_reachable());
}

TEST(SiteOutageTest, ZeroWaitNeverPauses) {
  FakeClock clock;
  run::SiteOutage outage(0, clock, [] { return false; });
  for (int i = 0; i < 50; ++i) outage.record_unreachable(clock.now());
  EXPECT_TRUE(outage.wait_until_reachable());
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST(SiteOutageTest, ThreadedPostsWaitForOneProberVerdict) {
  LogCapture log;
  FakeClock clock;
  std::atomic<int> probes{0};
  run::SiteOutage outage(300, clock, [&] { return ++probes >= 3; });
  for (int i = 0; i < 5; ++i) outage.record_unreachable(clock.now());
  std::atomic<int> went_on{0};
  std::vector<std::thread> posts;
  for (int t = 0; t < 4; ++t) {
    posts.emplace_back([&] {
      if (outage.wait_until_reachable()) ++went_on;
    });
  }
  for (auto& post : posts) post.join();
  EXPECT_EQ(went_on.load(), 4);
  EXPECT_EQ(probes.load(), 3);
}

}  // namespace
