// A run's two stages wired as the collector wires them: pages read ahead by
// fetch threads into the page buffer, posted by the workers into a sink the
// test holds, feed pages from a scripted transport, time from a fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "run/fetch_pool.h"
#include "run/page_buffer.h"
#include "run/page_fetcher.h"
#include "run/page_worker.h"
#include "support/category_mappings.h"
#include "support/fake_clock.h"
#include "support/fixed_random.h"
#include "support/log_capture.h"
#include "support/responses.h"

namespace {

using common::Json;

constexpr int kRecordsPerPage = 3;
// A hang guard only: every wait below ends long before when the run is right.
constexpr std::chrono::seconds kHang(30);

std::string page_url(int page) {
  std::string url = "http://feed.test/api.php/provide/vod/?ac=videolist";
  return page == 1 ? url : url + "&pg=" + std::to_string(page);
}

int page_number(const std::string& url) {
  std::size_t at = url.find("&pg=");
  return at == std::string::npos ? 1 : std::stoi(url.substr(at + 4));
}

// Feed pages of playable records; a page can be held back until released.
class FeedSite : public net::Transport {
 public:
  explicit FeedSite(int page_count) : page_count_(page_count) {}

  net::Response exchange(const net::Request& request) override {
    int page = page_number(request.url);
    std::unique_lock<std::mutex> lock(mutex_);
    requested_.push_back(page);
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_.contains(page); });
    Json list = Json::array();
    for (int i = 1; i <= kRecordsPerPage; ++i) {
      std::string name = "第" + std::to_string(page) + "页影片" + std::to_string(i);
      list.push_back({{"vod_name", name},
                      {"type_name", "电影"},
                      {"vod_play_url", "第01集$http://v.test/" + std::to_string(page) + ".m3u8"}});
    }
    return testing_support::answered(
        200, Json{{"page", page}, {"pagecount", page_count_}, {"list", std::move(list)}}.dump(),
        {{"Content-Type", "application/json; charset=utf-8"}});
  }

  void hold(int page) {
    std::lock_guard<std::mutex> guard(mutex_);
    held_.insert(page);
  }
  void release(int page) {
    std::lock_guard<std::mutex> guard(mutex_);
    held_.erase(page);
    changed_.notify_all();
  }
  bool wait_for_requests(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kHang, [&] { return requested_.size() >= count; });
  }
  std::vector<int> requested() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requested_;
  }

 private:
  const int page_count_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> held_;          // guarded by mutex_
  std::vector<int> requested_;  // guarded by mutex_
};

// Records the pages that reach it; the first page can be held at the sink.
// Counts each record of a page it lets go as a success, as a sink that posts
// them would; a page cut short has none posted.
class HoldingSink : public run::RecordSink {
 public:
  explicit HoldingSink(report::Counters& counters) : counters_(counters) {}
  void begin_run() override {}
  void refused(const process::Verdict&, const source::PageContext&) override {}
  void unprepared(const std::string&, const std::string&, const source::PageContext&) override {}
  bool take(process::Records& records, const source::PageContext& page) override {
    std::unique_lock<std::mutex> lock(mutex_);
    pages_.push_back(page_number(page.url));
    records_ += records.size();
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold_first_ || pages_.size() > 1; });
    if (cut_) return false;
    for (std::size_t i = 0; i < records.size(); ++i) counters_.add_success(page, 1, 0, 0);
    return true;
  }
  bool posts() const override { return true; }

  void hold_first() { hold_first_ = true; }
  // `cut`: the held page ends as a stopped run leaves it, records unposted.
  void let_go(bool cut = false) {
    std::lock_guard<std::mutex> guard(mutex_);
    hold_first_ = false;
    cut_ = cut;
    changed_.notify_all();
  }
  bool wait_for_pages(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kHang, [&] { return pages_.size() >= count; });
  }
  std::vector<int> pages() {
    std::lock_guard<std::mutex> guard(mutex_);
    return pages_;
  }

 private:
  report::Counters& counters_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_first_ = false;  // guarded by mutex_
  bool cut_ = false;         // guarded by mutex_
  std::vector<int> pages_;   // guarded by mutex_
  std::size_t records_ = 0;  // guarded by mutex_
};

class DonePages : public state::PageEvents {
 public:
  void page_done(const source::CollectTask& task, bool delivered) override {
    std::lock_guard<std::mutex> guard(mutex_);
    done_.push_back(page_number(task.url) * (delivered ? 1 : -1));
  }
  std::vector<int> done() {
    std::lock_guard<std::mutex> guard(mutex_);
    return done_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> done_;  // guarded by mutex_; negative: the page gave no list
};

// One source, one posting worker and the fetch threads of its buffer.
class PageStagesTest : public ::testing::Test {
 protected:
  explicit PageStagesTest(int page_count = 4)
      : site(page_count),
        settings_(config::read_settings({{"maccms_url", "http://site.test/"},
                                         {"api_key", "key"},
                                         {"collect_urls", Json::array({{{"url", page_url(1)}}})},
                                         {"threads", 1},
                                         {"min_request_delay", 0},
                                         {"max_request_delay", 0}})),
        mapping_(testing_support::mapping_of(R"({"电影": 1})")),
        mask_(settings_.api_key, true),
        console_(
            out_, [](int) {}, false),
        pool_(settings_.proxy_pool, clock, site),
        session_(site, net::Headers{}, net::RetryPolicy{}, clock),
        scheduler_(settings_.sources, settings_.max_pages, run::kPagesPerWorker),
        feeds_(session_, pool_, false, settings_.feed_timeout, random_),
        buffer(run::kPagesPerWorker, run::kPagesPerWorker),
        fetch_pool(buffer, scheduler_, run::kPagesPerWorker, [this] {
          run::PageFetcher fetcher(
              settings_, run::FetchParts{scheduler_, feeds_, mask_, clock, random_, stop});
          fetcher.work(buffer);
        }) {}

  ~PageStagesTest() override {
    scheduler_.close();
    buffer.close();
    for (std::thread& thread : threads_) thread.join();
    fetch_pool.join();
  }

  // One fetch thread to begin with, as a run starts.
  void start() {
    scheduler_.queue_first_pages(0);
    fetch_pool.start(1);
    threads_.emplace_back([this] {
      run::PageWorker worker(
          settings_, run::PageParts{scheduler_, sink, counters, console_, mapping_, stop, &events});
      worker.work(buffer, fetch_pool);
    });
  }

  void wait_until_done() { scheduler_.wait_until_done(); }

  testing_support::LogCapture log;
  testing_support::FakeClock clock;
  FeedSite site;
  report::Counters counters;
  HoldingSink sink{counters};
  DonePages events;
  run::RunStop stop;

 private:
  config::Settings settings_;
  process::CategoryMapping mapping_;
  cms::SecretMask mask_;
  testing_support::FixedRandom random_;
  std::ostringstream out_;
  report::Console console_;
  source::ProxyPool pool_;
  net::HttpSession session_;
  run::PageScheduler scheduler_;
  run::FeedReader feeds_;

 protected:
  run::PageBuffer buffer;
  run::FetchPool fetch_pool;

 private:
  std::vector<std::thread> threads_;
};

TEST_F(PageStagesTest, ASlowPageDoesNotHoldUpThePagesReadAfterIt) {
  site.hold(2);
  start();
  // Pages 3 and 4 are posted while page 2 is still being read.
  ASSERT_TRUE(sink.wait_for_pages(3));
  site.release(2);
  wait_until_done();

  std::vector<int> posted = sink.pages();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted.back(), 2);
  EXPECT_EQ(std::set<int>(posted.begin(), posted.end()), (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(events.done(), posted) << "each page is done once, when posted";
  EXPECT_EQ(counters.snapshot().collected, 4 * kRecordsPerPage);
  EXPECT_EQ(counters.sources()[0].pages, 4);
}

class LongFeedTest : public PageStagesTest {
 protected:
  LongFeedTest() : PageStagesTest(50) {}
};

TEST_F(LongFeedTest, PagesReadAheadStayWithinTheBuffer) {
  sink.hold_first();
  start();
  // One page is at the sink; the fetch stage may read no more than the
  // buffer holds: every place is held.
  const std::size_t bound = 1 + run::kPagesPerWorker;
  ASSERT_TRUE(site.wait_for_requests(bound));
  if (buffer.reserve(std::chrono::milliseconds(0))) {
    ADD_FAILURE() << "the buffer had room beyond its bound";
    buffer.release();
  }
  EXPECT_EQ(site.requested().size(), bound);
  sink.let_go();
  wait_until_done();
  EXPECT_EQ(site.requested().size(), 50u);
  EXPECT_EQ(counters.snapshot().collected, 50 * kRecordsPerPage);
}

TEST_F(LongFeedTest, AStopDropsThePagesReadAndNotPostedUncounted) {
  sink.hold_first();
  start();
  const std::size_t read = 1 + run::kPagesPerWorker;
  ASSERT_TRUE(site.wait_for_requests(read));
  stop.stop(report::StopReason::kInterrupted);
  sink.let_go();
  wait_until_done();

  EXPECT_EQ(site.requested().size(), read) << "no page is requested after the stop";
  // Pages come to the workers in the order they were read, not numbered.
  ASSERT_EQ(sink.pages().size(), 1u);
  // The page at the sink had every record's outcome; the pages dropped were
  // never posted and are not done.
  EXPECT_EQ(events.done(), sink.pages());
  EXPECT_EQ(counters.snapshot().collected, kRecordsPerPage);
  EXPECT_EQ(counters.sources()[0].pages, 1);
}

TEST_F(LongFeedTest, APageTheStopCutShortIsNotDone) {
  sink.hold_first();
  start();
  ASSERT_TRUE(site.wait_for_requests(1 + run::kPagesPerWorker));
  stop.stop(report::StopReason::kSiteDown);
  sink.let_go(/*cut=*/true);
  wait_until_done();

  ASSERT_EQ(sink.pages().size(), 1u);
  EXPECT_TRUE(events.done().empty());
}

}  // namespace
