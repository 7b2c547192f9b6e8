/*
 * Checks how counts made on several threads end up both in the run-wide totals and in the totals
 * of single sources. The count calls take no source argument: a CurrentPage object says which
 * source and page its thread is working on, and the counts made while it lives are credited there.
 * Each test fills a Counters of its own, then reads the results back as copies or views once the
 * counting is over.
 */
#include "run/counters.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using run::Counters;
using run::CurrentPage;

TEST(CountersTest, CountsOnAPageThreadGoToItsSourceAndTheTotals) {
  Counters counters;
  std::thread first([&] {
    CurrentPage page(0, "http://a.example/feed?pg=1");
    counters.add_collected(3);
    counters.add_filtered();
    counters.add_success(1, 0, 0);
    counters.add_failed("甲", "导入失败");
  });
  std::thread second([&] {
    CurrentPage page(2, "http://b.example/feed?pg=4");
    counters.add_collected(2);
    counters.add_success(0, 1, 1);
  });
  // Joining both threads before the next count fixes the order of the failed records: 甲 is kept[0]
  // and the one without a page is kept[1].
  first.join();
  second.join();
  // Counts made outside any page reach the totals only.
  counters.add_failed("乙", "处理异常");

  run::Totals totals = counters.snapshot();
  EXPECT_EQ(totals.collected, 5);
  // Success goes up by one per add_success call, not by the sum of its arguments: (1, 0, 0) and
  // (0, 1, 1) make 2, not 3.
  EXPECT_EQ(totals.success, 2);
  EXPECT_EQ(totals.failed, 2);

  auto sources = counters.sources();
  ASSERT_EQ(sources.size(), 2u);
  const run::Totals& a = sources.at(0).totals;
  EXPECT_EQ(a.collected, 3);
  EXPECT_EQ(a.filtered, 1);
  EXPECT_EQ(a.inserted, 1);
  EXPECT_EQ(a.failed, 1);
  const run::Totals& b = sources.at(2).totals;
  EXPECT_EQ(b.collected, 2);
  EXPECT_EQ(b.updated, 1);
  EXPECT_EQ(b.no_update, 1);
  EXPECT_EQ(b.failed, 0);

  run::FailedRecords failed = counters.failed_records();
  ASSERT_EQ(failed.kept.size(), 2u);
  EXPECT_EQ(failed.kept[0].title, "甲");
  EXPECT_EQ(failed.kept[0].source, 0u);
  EXPECT_EQ(failed.kept[0].page_url, "http://a.example/feed?pg=1");
  EXPECT_EQ(failed.kept[0].reason, "导入失败");
  EXPECT_FALSE(failed.kept[1].source.has_value());
  EXPECT_EQ(failed.kept[1].page_url, "");
}

TEST(CountersTest, PageScopeEndsWithItsTask) {
  Counters counters;
  {
    CurrentPage page(1, "u");
    EXPECT_EQ(CurrentPage::source(), 1u);
  }
  EXPECT_FALSE(CurrentPage::source().has_value());
  counters.add_collected(4);
  EXPECT_TRUE(counters.sources().empty());
}

TEST(CountersTest, PagesAndTimeAddUpPerSource) {
  Counters counters;
  counters.add_page(1, true, 1.5);
  counters.add_page(1, false, 0.25);
  counters.add_page(3, false, 2);
  auto sources = counters.sources();
  EXPECT_EQ(sources.at(1).pages, 2);
  EXPECT_EQ(sources.at(1).pages_failed, 1);
  EXPECT_DOUBLE_EQ(sources.at(1).seconds, 1.75);
  EXPECT_EQ(sources.at(3).pages, 1);
  EXPECT_EQ(sources.at(3).pages_failed, 1);
}

TEST(CountersTest, KeepsTheFirstThousandFailedRecordsAndCountsTheRest) {
  Counters counters;
  // Titles run from 记录0 to 记录1002, so the thousandth is 记录999 and the last three are only counted.
  for (int i = 0; i < 1003; ++i) counters.add_failed("记录" + std::to_string(i), "失败");
  run::FailedRecords failed = counters.failed_records();
  ASSERT_EQ(failed.kept.size(), 1000u);
  EXPECT_EQ(failed.kept.back().title, "记录999");
  EXPECT_EQ(failed.left_out, 3);
  EXPECT_EQ(counters.snapshot().failed, 1003);
}

}  // namespace
