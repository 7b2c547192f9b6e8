#include "report/counters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/fake_clock.h"

namespace {

using report::Counters;
using source::PageContext;

TEST(CountersTest, CountsOfAPageGoToItsSourceAndTheTotals) {
  Counters counters;
  const PageContext a_page{0, "http://a.example/feed?pg=1", ""};
  const PageContext b_page{2, "http://b.example/feed?pg=4", ""};
  std::thread first([&] {
    counters.add_read(3);
    counters.add_filtered(a_page);
    counters.add_success(a_page, 1, 0, 0);
    counters.add_failed(a_page, "甲", "导入失败");
  });
  std::thread second([&] {
    counters.add_read(2);
    counters.add_success(b_page, 0, 1, 1);
    counters.add_failed(b_page, "乙", "处理异常");
  });
  first.join();
  second.join();

  report::Totals totals = counters.snapshot();
  EXPECT_EQ(totals.collected, 5);
  EXPECT_EQ(totals.success, 2);
  EXPECT_EQ(totals.failed, 2);

  auto sources = counters.sources();
  ASSERT_EQ(sources.size(), 2u);
  const report::Totals& a = sources.at(0).totals;
  EXPECT_EQ(a.collected, 3);
  EXPECT_EQ(a.filtered, 1);
  EXPECT_EQ(a.inserted, 1);
  EXPECT_EQ(a.failed, 1);
  const report::Totals& b = sources.at(2).totals;
  EXPECT_EQ(b.collected, 2);
  EXPECT_EQ(b.updated, 1);
  EXPECT_EQ(b.no_update, 1);
  EXPECT_EQ(b.failed, 1);

  report::FailedRecords failed = counters.counted().failed;
  ASSERT_EQ(failed.kept.size(), 2u);
  for (const report::FailedRecord& record : failed.kept) {
    const PageContext& page = record.title == "甲" ? a_page : b_page;
    EXPECT_EQ(record.source, page.source) << record.title;
    EXPECT_EQ(record.page_url, page.url) << record.title;
    EXPECT_EQ(record.reason, record.title == "甲" ? "导入失败" : "处理异常");
  }
}

// A source's time is its wall time, first page request to last outcome,
// however many workers spent time on it at once.
TEST(CountersTest, PagesAddUpAndTimeIsEachSourcesWallTime) {
  testing_support::FakeClock clock(100);
  Counters counters(clock);
  const PageContext page{1, "u", ""};
  clock.advance(2);
  counters.add_page(1, true, 101);     // requested at 101, ended at 102
  counters.add_page(1, false, 100.5);  // an earlier request, overlapping
  counters.add_page(3, false, 102);
  clock.advance(4);
  counters.add_success(page, 1, 0, 0);  // the last outcome of source 1, at 106
  auto sources = counters.sources();
  EXPECT_EQ(sources.at(1).pages, 2);
  EXPECT_EQ(sources.at(1).pages_failed, 1);
  EXPECT_DOUBLE_EQ(sources.at(1).seconds, 5.5);
  EXPECT_EQ(sources.at(3).pages, 1);
  EXPECT_EQ(sources.at(3).pages_failed, 1);
  EXPECT_DOUBLE_EQ(sources.at(3).seconds, 0);
}

// An empty list is a page of its source, with its time, and no failure.
TEST(CountersTest, AnEmptyPageIsAPageButNoFailure) {
  testing_support::FakeClock clock(100);
  Counters counters(clock);
  counters.add_page(2, true, 100);
  clock.advance(3);
  counters.add_empty_page(2, 101);
  counters.add_empty_page(5, 102);
  // pages, empty ones, failed ones, seconds
  auto figures = [&counters](std::size_t source) {
    const report::SourceFigures f = counters.sources().at(source);
    return std::vector<double>{static_cast<double>(f.pages), static_cast<double>(f.pages_empty),
                               static_cast<double>(f.pages_failed), f.seconds};
  };
  EXPECT_EQ(figures(2), (std::vector<double>{2, 1, 0, 3}));
  EXPECT_EQ(figures(5), (std::vector<double>{1, 1, 0, 1}));
  EXPECT_EQ(counters.snapshot().collected, 0);
}

// A record read is counted collected at its outcome: the totals add up
// while records are posted, and the two the run never posted stay out.
TEST(CountersTest, RecordsWithoutOutcomeAreNotCollectedAndUnconfirmedOnesAreListed) {
  Counters counters;
  const PageContext page{2, "http://a.example/feed?pg=3", ""};
  std::int64_t read = 0;
  counters.add_read(2);
  counters.add_read(5, [&read](std::int64_t total) { read = total; });
  EXPECT_EQ(read, 7);
  EXPECT_EQ(counters.snapshot().collected, 0);
  counters.add_success(page, 0, 0, 1, true);
  counters.add_failed(page, "甲", "已发送但未收到站点回复", true);
  counters.add_failed(page, "乙", "站点返回空内容");
  report::Totals totals = counters.snapshot();
  EXPECT_EQ(totals.collected, 3);
  EXPECT_EQ(totals.collected, totals.success + totals.failed);
  EXPECT_EQ(totals.resent, 1);
  EXPECT_EQ(totals.unconfirmed, 1);
  const report::Totals source = counters.sources().at(2).totals;
  EXPECT_EQ(source.collected, 3);
  EXPECT_EQ(source.resent, 1);
  EXPECT_EQ(source.unconfirmed, 1);
  report::FailedRecords failed = counters.counted().failed;
  EXPECT_EQ(failed.kept.size(), 2u);
  ASSERT_EQ(failed.unconfirmed.size(), 1u);
  EXPECT_EQ(failed.unconfirmed[0].title, "甲");
  EXPECT_EQ(failed.unconfirmed[0].page_url, page.url);
}

TEST(CountersTest, KeepsTheFirstThousandFailedRecordsAndCountsTheRest) {
  Counters counters;
  const PageContext page{0, "u", ""};
  for (int i = 0; i < 1003; ++i) counters.add_failed(page, "记录" + std::to_string(i), "失败");
  report::FailedRecords failed = counters.counted().failed;
  ASSERT_EQ(failed.kept.size(), 1000u);
  EXPECT_EQ(failed.kept.back().title, "记录999");
  EXPECT_EQ(failed.left_out, 3);
  EXPECT_EQ(counters.snapshot().failed, 1003);
}

}  // namespace
