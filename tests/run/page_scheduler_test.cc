// Which pages a run queues: first pages, the pages a feed's page count
// announces, pages ahead, limits and repeats.
#include "run/page_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;

// Ends before the query, so that tests can append their own and compare whole URLs.
const std::string kFeed = "http://feed.test/api.php/provide/vod/";

source::SourceEntry entry(const Json& configured) { return source::read_source_entry(configured); }

// Holds one scheduler at a time together with its sources. A test builds it with scheduler(),
// feeds it through queue_first_pages() and follow(), and drains it with queued(), which plays the
// part of the workers. Calling scheduler() again destroys the previous one, and queued() then
// reads the new one, so a test has to finish with the first before it builds the second.
class PageSchedulerTest : public ::testing::Test {
 protected:
  // A scheduler over `sources` with a global page limit and `ahead` pages in
  // flight per source.
  run::PageScheduler& scheduler(std::vector<source::SourceEntry> sources = {entry({})},
                                std::optional<std::int64_t> max_pages = std::nullopt,
                                std::int64_t ahead = 1) {
    // Stored in the fixture first, so the sources live as long as the scheduler built over them.
    sources_ = std::move(sources);
    scheduler_.emplace(sources_, max_pages, ahead);
    return *scheduler_;
  }

  // Every task queued so far, taken off the queue.
  std::vector<source::CollectTask> queued() {
    // A wait of zero makes take() come back empty as soon as the queue is, which ends the loop
    // instead of blocking it.
    std::vector<source::CollectTask> tasks;
    while (auto task = scheduler_->take(std::chrono::milliseconds(0))) tasks.push_back(*task);
    return tasks;
  }
  std::vector<std::string> queued_urls() {
    std::vector<std::string> urls;
    for (const auto& task : queued()) urls.push_back(task.url);
    return urls;
  }

  testing_support::LogCapture log;

 private:
  std::vector<source::SourceEntry> sources_;
  std::optional<run::PageScheduler> scheduler_;
};

// Takes both numbers as Json so that a test can also pass text or a fraction, as feeds may report
// them.
Json page(Json number, Json count) { return {{"page", number}, {"pagecount", count}}; }

TEST_F(PageSchedulerTest, FirstPagesOfEverySourceWithAUrlInFileOrder) {
  run::PageScheduler& subject =
      scheduler({entry({{"url", kFeed + "?ac=list"}}), entry({{"remark", "no url"}}),
                 entry({{"url", ""}}), entry({{"url", kFeed + "?ac=videolist"}, {"hours", 24}})});
  subject.queue_first_pages(0);
  std::vector<source::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].url, kFeed + "?ac=list");
  // The source is its index in the configured list, counting entries that are skipped: the second
  // and third have no URL to queue, so the next task belongs to source 3.
  EXPECT_EQ(tasks[0].source, 0u);
  EXPECT_EQ(tasks[1].url, kFeed + "?ac=videolist");
  EXPECT_EQ(tasks[1].source, 3u);
  // The task keeps the URL as configured. The window from hours is added only when the request URL
  // is made.
  EXPECT_EQ(subject.request_url(tasks[1]), kFeed + "?ac=videolist&h=24");
  EXPECT_EQ(log.messages(Level::kInfo),
            (std::vector<std::string>{"添加采集任务: " + kFeed + "?ac=list",
                                      "添加采集任务: " + kFeed + "?ac=videolist"}));
  // One page for each source queued; neither feed has announced a page count yet.
  EXPECT_EQ(subject.pages_known(), 2);
}

TEST_F(PageSchedulerTest, RoleSourcesAreQueuedOnTheirOwn) {
  run::PageScheduler& subject = scheduler(
      {entry({{"url", kFeed + "?role"}, {"kind", "role"}}), entry({{"url", kFeed + "?vod"}}),
       entry({{"url", kFeed + "?art"}, {"kind", "art"}}),
       entry({{"remark", "role without url"}, {"kind", "role"}})});
  // With 0 the sources that are not of kind "role" are queued, with 1 those that are. The result
  // tells whether there was anything to queue, and the role source without a URL does not add a
  // task.
  EXPECT_TRUE(subject.queue_first_pages(0));
  EXPECT_EQ(queued_urls(), (std::vector<std::string>{kFeed + "?vod", kFeed + "?art"}));
  EXPECT_TRUE(subject.queue_first_pages(1));
  EXPECT_EQ(queued_urls(), (std::vector<std::string>{kFeed + "?role"}));

  run::PageScheduler& videos_only = scheduler({entry({{"url", kFeed + "?vod"}})});
  EXPECT_FALSE(videos_only.queue_first_pages(1));
  EXPECT_TRUE(queued().empty());
}

// Start-up reports such hours; the source's pages are requested without a
// window.
TEST_F(PageSchedulerTest, HoursThatAreNoNumberGiveNoWindow) {
  // The hours are the text "24" and not a number, so no h=24 is added.
  run::PageScheduler& subject = scheduler({entry({{"url", kFeed}, {"hours", "24"}})});
  EXPECT_EQ(subject.request_url(source::CollectTask{kFeed, 0}), kFeed);
}

TEST_F(PageSchedulerTest, NextPageUrlsFollowTheFeedsPageNumbers) {
  // In the first row every "pg=" number is replaced, the one after "#" too, and in the second the
  // match inside "xpg=" counts as well. The text "3" of "10" goes on to page 4, which a comparison
  // as text would not allow, since "3" sorts after "10". A page given as 1.0 yields "2.0", whereas
  // a count given as 10.0 queues nothing. Page 3 of 3 is the last.
  struct Case {
    const char* query;
    Json page_object;
    const char* next_query;  // nullptr: nothing queued
  } cases[] = {
      {"?ac=list&pg=1#pg=1", page(1, 3), "?ac=list&pg=2#pg=2"},
      {"?ac=list&xpg=3", page(3, 5), "?ac=list&xpg=4"},
      {"?ac=videolist", page("3", "10"), "?ac=videolist&pg=4"},
      {"?ac=real", page(1.0, 3), "?ac=real&pg=2.0"},
      {"?ac=ten", page(1, 10.0), nullptr},
      {"?ac=last", page(3, 3), nullptr},
  };
  run::PageScheduler& subject = scheduler();
  for (const auto& c : cases) {
    // All rows share one scheduler, so each needs a query of its own; a next page URL met before
    // would be dropped as a repeat.
    subject.follow(source::CollectTask{kFeed + c.query, 0}, kFeed + c.query, c.page_object);
    std::vector<source::CollectTask> tasks = queued();
    if (!c.next_query) {
      EXPECT_TRUE(tasks.empty()) << c.query;
      continue;
    }
    ASSERT_EQ(tasks.size(), 1u) << c.query;
    EXPECT_EQ(tasks[0].url, kFeed + c.next_query);
  }
  // A page number that is no number raises a failure, and nothing is queued on the way.
  EXPECT_THROW(subject.follow(source::CollectTask{kFeed, 0}, kFeed, page("一", 10)),
               common::Failure);
  EXPECT_TRUE(queued().empty());
}

TEST_F(PageSchedulerTest, APageIsNeverQueuedTwiceInARun) {
  // A feed that ignores `pg` always reports its first page.
  run::PageScheduler& subject = scheduler();
  std::string second = kFeed + "?ac=list&pg=2";
  // The feed says page 1 of 9, so page 2 is queued. The two calls after it report page 1 again
  // although page 2 was asked for, lead to the same URL and are turned down, which gives the two
  // warnings counted below.
  subject.follow(source::CollectTask{kFeed + "?ac=list", 0}, kFeed + "?ac=list", page(1, 9));
  subject.follow(source::CollectTask{second, 0}, second, page(1, 9));
  subject.follow(source::CollectTask{second, 0}, second, page(1, 9));
  EXPECT_EQ(queued_urls(), std::vector<std::string>{second});
  EXPECT_TRUE(log.has(Level::kDebug, "添加下一页任务: " + second + " (第2页 / 共9页)"));
  EXPECT_EQ(log.count(Level::kWarning, "下一页任务已在本次运行中添加过，不再重复添加: " + second),
            2);
}

TEST_F(PageSchedulerTest, PgWithoutDigitsDoesNotLoop) {
  run::PageScheduler& subject = scheduler();
  // There is no digit after "pg=" to replace, so the next page's URL is the same as this one. It
  // is queued once, as it had not been queued before, and the second call finds it a repeat.
  // Without that check the page would be requested for ever.
  std::string url = kFeed + "?pg=&ac=list";
  subject.follow(source::CollectTask{url, 0}, url, page(1, 5));
  subject.follow(source::CollectTask{url, 0}, url, page(1, 5));
  EXPECT_EQ(queued().size(), 1u);
  EXPECT_TRUE(log.has(Level::kWarning, "下一页任务已在本次运行中添加过，不再重复添加: " + url));
}

TEST_F(PageSchedulerTest, PagesAreQueuedAheadOnePerWorkerInOrder) {
  run::PageScheduler& subject = scheduler({entry({})}, std::nullopt, 3);
  // Reports one page of a six-page feed as read, as a worker would after fetching it.
  auto read = [&](const std::string& query, int number) {
    subject.follow(source::CollectTask{kFeed + query, 0}, kFeed + query, page(number, 6));
  };
  read("?ac=list", 1);
  EXPECT_EQ(queued_urls(),
            (std::vector<std::string>{kFeed + "?ac=list&pg=2", kFeed + "?ac=list&pg=3",
                                      kFeed + "?ac=list&pg=4"}));
  // Three ahead of page 2 reaches page 5. Pages 3 and 4 are already queued, so just page 5 is
  // added.
  read("?ac=list&pg=2", 2);
  EXPECT_EQ(queued_urls(), std::vector<std::string>{kFeed + "?ac=list&pg=5"});
  // Three ahead of page 5 would be page 8, but the feed ends at 6.
  read("?ac=list&pg=5", 5);
  EXPECT_EQ(queued_urls(), std::vector<std::string>{kFeed + "?ac=list&pg=6"});
  read("?ac=list&pg=6", 6);
  EXPECT_TRUE(queued_urls().empty());
  EXPECT_FALSE(log.has_containing(Level::kWarning, "不再重复添加"))
      << "pages queued ahead are no repeats";
  // Pages 2 to 6 were queued. Page 1 was passed to follow() without having been queued, so it is
  // not among them.
  EXPECT_EQ(subject.pages_known(), 5);
}

TEST_F(PageSchedulerTest, PagingStopsAtTheSourcesLimitElseTheGlobalOne) {
  run::PageScheduler& subject =
      scheduler({entry({{"max_pages", 2}}), entry({}), entry({{"max_pages", "x"}})}, 50, 4);
  // The first source's own limit of 2 comes before the global 50, so page 2 is its last even
  // though the feed announces a million.
  std::string second = kFeed + "?ac=list&pg=2";
  subject.follow(source::CollectTask{second, 0}, second, page(2, 1'000'000));
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(log.has(Level::kInfo, "已达到最大页数 2，停止翻页: " + second));

  // Source 1 has no limit and source 2 has one that is no number; both fall back to the global 50.
  // Four ahead of page 48 would be page 52, so the limit cuts the pages down to 49 and 50.
  for (std::size_t source : {1u, 2u}) {
    std::string url = kFeed + "?s=" + std::to_string(source) + "&pg=48";
    subject.follow(source::CollectTask{url, source}, url, page(48, 1'000'000));
    std::vector<source::CollectTask> tasks = queued();
    ASSERT_EQ(tasks.size(), 2u) << source;  // 49 and 50
    EXPECT_EQ(tasks[1].url, kFeed + "?s=" + std::to_string(source) + "&pg=50");
    EXPECT_EQ(tasks[1].source, source);
  }
}

TEST_F(PageSchedulerTest, ASourceStoppedAtItsLimitIsCappedAndItsResumeReadsALimitMore) {
  run::PageScheduler& subject = scheduler({entry({{"url", kFeed}, {"max_pages", 2}}), entry({})});
  std::string second = kFeed + "?pg=2";
  // The third value of the task is its page number. Page 2 of 9 is at the limit with more to come,
  // which makes this source capped.
  subject.follow(source::CollectTask{second, 0, 2}, second, page(2, 9));
  std::string other = kFeed + "?other";
  // Page 1 of 2 just queues the last page. This source ends where its feed does.
  subject.follow(source::CollectTask{other, 1}, other, page(1, 2));
  EXPECT_EQ(subject.paging().capped, std::set<std::size_t>{0}) << "a feed's last page is no cap";
  EXPECT_TRUE(
      log.has(Level::kInfo, "采集源未采集完，第 3 页起留待以后使用 --resume 继续: " + kFeed));
  queued();

  // Resumed after page 2: two pages more, then the limit again.
  run::PageScheduler& resumed = scheduler({entry({{"url", kFeed}, {"max_pages", 2}})});
  resumed.queue_first_pages(0, {{0, state::ResumePoint{.first_page = 3, .done_through = 2}}});
  EXPECT_EQ(queued_urls(), std::vector<std::string>{kFeed + "?pg=3"});
  std::string third = kFeed + "?pg=3";
  // The limit of 2 is counted from done_through, so this resume may read up to page 4. Page 3
  // therefore still queues its successor and the source is not capped yet.
  resumed.follow(source::CollectTask{third, 0, 3}, third, page(3, 9));
  EXPECT_EQ(queued_urls(), std::vector<std::string>{kFeed + "?pg=4"});
  EXPECT_TRUE(resumed.paging().capped.empty());
  std::string fourth = kFeed + "?pg=4";
  // Page 4 is 2 + 2, the end of this resume's share, while the feed has 9 pages. The source is
  // capped again and can be resumed once more.
  resumed.follow(source::CollectTask{fourth, 0, 4}, fourth, page(4, 9));
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(resumed.paging().capped, std::set<std::size_t>{0});
}

TEST_F(PageSchedulerTest, NextPagesKeepTheirOwnSourcesSettings) {
  // Two sources sharing the part before "?": each page stays with its own.
  run::PageScheduler& subject =
      scheduler({entry({{"url", kFeed + "?ac=list"}, {"hours", 24}, {"remark", "一"}}),
                 entry({{"url", kFeed + "?ac=videolist"}, {"hours", 6}})});
  // The URL belongs to the second source. Had the settings been looked up by the part before "?",
  // the first source's h=24 could have turned up in the next page.
  std::string url = kFeed + "?ac=videolist&h=6";
  subject.follow(source::CollectTask{url, 1}, url, page(1, 2));
  std::vector<source::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].source, 1u);
  EXPECT_EQ(subject.request_url(tasks[0]), kFeed + "?ac=videolist&h=6&pg=2");
}

// The first page and every page paging makes from it ask for the source's
// page size, in place of the one its URL was configured with.
TEST_F(PageSchedulerTest, EveryPageOfASourceAsksForItsPageSize) {
  source::SourceEntry sized = entry({{"url", kFeed + "?ac=videolist&pagesize=20"}});
  // Set on the entry after it was read; the URL itself still asks for 20.
  sized.page_size = 100;
  run::PageScheduler& subject = scheduler({sized, entry({{"url", kFeed + "?ac=list"}})}, {}, 2);
  subject.queue_first_pages(0);
  std::vector<source::CollectTask> first = queued();
  ASSERT_EQ(first.size(), 2u);
  const std::string requested = subject.request_url(first[0]);
  EXPECT_EQ(requested, kFeed + "?ac=videolist&pagesize=100");
  EXPECT_EQ(subject.request_url(first[1]), kFeed + "?ac=list");
  // Paging starts from the URL that was requested, which already holds pagesize=100. The expected
  // URLs show the parameter once, so asking for the size again replaces it and does not append a
  // second one.
  subject.follow(first[0], requested, page(1, 5));
  std::vector<std::string> next;
  for (const auto& task : queued()) next.push_back(subject.request_url(task));
  EXPECT_EQ(next, (std::vector<std::string>{kFeed + "?ac=videolist&pagesize=100&pg=2",
                                            kFeed + "?ac=videolist&pagesize=100&pg=3"}));

  // A resume's pages, those of the records changed during the break too.
  run::PageScheduler& resumed = scheduler({sized}, {}, 2);
  resumed.queue_first_pages(
      0, {{0, state::ResumePoint{.first_page = 4, .done_through = 3, .changed_window = "3"}}});
  // The vector still holds the URLs of the first part.
  next.clear();
  for (const auto& task : queued()) next.push_back(resumed.request_url(task));
  EXPECT_EQ(next, (std::vector<std::string>{kFeed + "?ac=videolist&pagesize=100&pg=4",
                                            kFeed + "?ac=videolist&pagesize=100&h=3"}));
}

}  // namespace

namespace {

// Resuming from done_through 4 with page 2 failed queues page 2 first and then page 5. Both carry
// the source's window and their own page number. The second source has no resume point and starts
// at its first page as in any run.
TEST_F(PageSchedulerTest, AResumedSourceStartsAtItsFirstPageNotDoneAndItsFailedPages) {
  run::PageScheduler& subject = scheduler(
      {entry({{"url", kFeed + "?ac=videolist"}, {"hours", 24}}), entry({{"url", kFeed + "?b"}})},
      std::nullopt, 2);
  // The false converts to 0, the value that queues the sources not of kind "role".
  subject.queue_first_pages(
      false, {{0, state::ResumePoint{.first_page = 5, .done_through = 4, .failed_pages = {2}}}});
  std::vector<source::CollectTask> tasks = queued();
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[0].url, kFeed + "?ac=videolist&h=24&pg=2");
  EXPECT_EQ(tasks[0].page, 2);
  EXPECT_EQ(tasks[1].url, kFeed + "?ac=videolist&h=24&pg=5");
  EXPECT_EQ(tasks[1].page, 5);
  EXPECT_EQ(tasks[2].url, kFeed + "?b");  // not resumed: its first page

  // The failed page 2 announces pages 3 and 4, which are done: paging
  // passes over them, and over page 5, which is on its way.
  subject.follow(tasks[0], subject.request_url(tasks[0]), page(2, 9));
  EXPECT_TRUE(queued().empty());
  EXPECT_FALSE(log.has_containing(Level::kWarning, "不再重复添加"));
  // Page 5 goes on as usual.
  subject.follow(tasks[1], subject.request_url(tasks[1]), page(5, 9));
  EXPECT_EQ(queued_urls(), (std::vector<std::string>{kFeed + "?ac=videolist&h=24&pg=6",
                                                     kFeed + "?ac=videolist&h=24&pg=7"}));
}

TEST_F(PageSchedulerTest, AResumeReadsTheChangedRecordsInTheirOwnWindowToTheFeedsEnd) {
  // The source's own window is the resume's: the changed records' pages have
  // the URLs of pages done, and are read all the same.
  run::PageScheduler& subject =
      scheduler({entry({{"url", kFeed}, {"hours", 3}, {"max_pages", 1}})}, std::nullopt, 2);
  subject.queue_first_pages(
      0, {{0, state::ResumePoint{.first_page = 4, .done_through = 3, .changed_window = "3"}}});
  std::vector<source::CollectTask> tasks = queued();
  // One task goes on with the source's own pages at page 4, the other starts the changed records
  // at their first page. since_break tells them apart, since both request URLs carry h=3.
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(subject.request_url(tasks[0]), kFeed + "?h=3&pg=4");
  EXPECT_FALSE(tasks[0].since_break);
  const source::CollectTask& changed = tasks[1];
  EXPECT_TRUE(changed.since_break);
  EXPECT_EQ(subject.request_url(changed), kFeed + "?h=3");

  // Paged to the end, past the page limit, each page one of the changes.
  subject.follow(changed, subject.request_url(changed), page(1, 3));
  tasks = queued();
  ASSERT_EQ(tasks.size(), 2u);
  for (const auto& task : tasks) EXPECT_TRUE(task.since_break) << task.url;
  EXPECT_EQ(subject.request_url(tasks[1]), kFeed + "?h=3&pg=3");
  subject.follow(tasks[1], subject.request_url(tasks[1]), page(3, 3));
  EXPECT_TRUE(queued().empty());
  // Page 3 of 3 ended the changed records, so no limit stopped the source.
  EXPECT_TRUE(subject.paging().capped.empty());
  EXPECT_TRUE(subject.paging().page_counts.empty()) << "the changed records' window is another";
  // The last page of the source's own pages tells where its feed ends.
  subject.follow(source::CollectTask{kFeed + "?pg=4", 0, 4}, kFeed + "?h=3&pg=4", page(4, 4));
  EXPECT_EQ(subject.paging().page_counts, (std::map<std::size_t, std::int64_t>{{0, 4}}));
}

TEST_F(PageSchedulerTest, ASourceWhoseEveryPageWasReadResumesOnlyItsFailedPages) {
  run::PageScheduler& subject = scheduler({entry({{"url", kFeed + "?pg=1"}})});
  // A first_page of 0 means that no page is left after those done, so only the failed pages 3 and
  // 11 are queued. Their numbers replace the pg=1 of the configured URL.
  subject.queue_first_pages(
      0, {{0, state::ResumePoint{.first_page = 0, .done_through = 12, .failed_pages = {3, 11}}}});
  EXPECT_EQ(queued_urls(), (std::vector<std::string>{kFeed + "?pg=3", kFeed + "?pg=11"}));
}

TEST_F(PageSchedulerTest, AResumedSourceWithHoursThatAreNoNumberResumesWithoutAWindow) {
  // The resumed page is built like any other: hours that are no number add no h parameter, and
  // page 4 is asked for all the same.
  run::PageScheduler& subject = scheduler({entry({{"url", kFeed}, {"hours", "soon"}})});
  subject.queue_first_pages(0, {{0, state::ResumePoint{.first_page = 4, .done_through = 3}}});
  EXPECT_EQ(queued_urls(), std::vector<std::string>{kFeed + "?pg=4"});
}

}  // namespace
