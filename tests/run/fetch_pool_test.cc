// When a run adds a fetch thread and a place in the buffer: only while a
// posting worker would wait for a page that a queued task could bring, and
// never past the cap.
#include "run/fetch_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

using common::Json;

// The places no page holds: each is reserved (and stays held).
std::size_t free_places(run::PageBuffer& buffer) {
  std::size_t free = 0;
  while (buffer.reserve(std::chrono::milliseconds(0))) ++free;
  return free;
}

struct PoolCase {
  const char* name;
  std::size_t pages_ready;     // decoded pages in the buffer
  std::size_t tasks_waiting;   // page tasks no fetch has taken
  std::size_t threads_before;  // fetch threads already started
  std::size_t threads_after;
  std::size_t places_after;  // of a buffer that starts with 2 and may have 3
};

class FetchPoolTest : public ::testing::TestWithParam<PoolCase> {
 protected:
  std::vector<source::SourceEntry> sources_of(std::size_t count) {
    std::vector<source::SourceEntry> sources;
    for (std::size_t i = 0; i < count; ++i) {
      sources.push_back(source::read_source_entry(
          Json{{"url", "http://feed.test/" + std::to_string(i) + "/api.php/provide/vod/"}}));
    }
    return sources;
  }

  testing_support::LogCapture log;
};

TEST_P(FetchPoolTest, AddsAFetchOnlyWhenAWorkerWouldWaitForAQueuedPage) {
  const PoolCase& c = GetParam();
  constexpr std::size_t kCap = 3;
  std::vector<source::SourceEntry> sources = sources_of(c.tasks_waiting);
  run::PageScheduler scheduler(sources, std::nullopt, 1);
  scheduler.queue_first_pages(0);
  run::PageBuffer buffer(2, 3);
  for (std::size_t i = 0; i < c.pages_ready; ++i) {
    ASSERT_TRUE(buffer.reserve(std::chrono::milliseconds(0)));
    buffer.put(run::FetchedPage{});
  }
  std::atomic<int> runs{0};
  run::FetchPool pool(buffer, scheduler, kCap, [&runs] { ++runs; });
  pool.start(c.threads_before);

  pool.posting_waits();

  EXPECT_EQ(c.pages_ready + free_places(buffer), c.places_after);
  pool.join();
  EXPECT_EQ(runs, static_cast<int>(c.threads_after)) << "each thread started does the fetch work";
  EXPECT_EQ(scheduler.pages_waiting(), c.tasks_waiting) << "the pool itself takes no task";
}

INSTANTIATE_TEST_SUITE_P(Cases, FetchPoolTest,
                         ::testing::Values(PoolCase{"PageReady", 1, 2, 1, 1, 2},
                                           PoolCase{"WorkerWaitsForAQueuedPage", 0, 2, 1, 2, 3},
                                           PoolCase{"NothingQueuedToFetch", 0, 0, 1, 1, 2},
                                           PoolCase{"AtTheCap", 0, 2, 3, 3, 3}),
                         [](const ::testing::TestParamInfo<PoolCase>& test_info) {
                           return std::string(test_info.param.name);
                         });

TEST(FetchPoolStartTest, StartsNoMoreThanTheCap) {
  std::vector<source::SourceEntry> sources;
  run::PageScheduler scheduler(sources, std::nullopt, 1);
  run::PageBuffer buffer(1, 1);
  std::atomic<int> runs{0};
  run::FetchPool pool(buffer, scheduler, 2, [&runs] { ++runs; });
  pool.start(5);
  pool.join();
  EXPECT_EQ(runs, 2);
}

// Each fetch thread pauses between its own requests: with pauses on, more
// threads than workers would multiply the requests a source sees per pause.
TEST(FetchPoolStartTest, PausesKeepTheFetchesToTheWorkers) {
  EXPECT_EQ(run::most_fetch_threads(10, true), 10u);
  EXPECT_EQ(run::most_fetch_threads(1, true), 1u);
  EXPECT_EQ(run::most_fetch_threads(10, false), 10 * run::kPagesPerWorker);
}

}  // namespace
