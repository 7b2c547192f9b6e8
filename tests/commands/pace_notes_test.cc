// What `check` tells of a source's page size and of the pace the pause after
// each record allows.
#include "commands/pace_notes.h"

#include <gtest/gtest.h>

namespace {

using commands::PageSizeSeen;

TEST(PaceNotesTest, APageSizeIsHonouredWhenTheFirstPageHoldsAsManyRecords) {
  const std::string honoured = "  page_size: 请求每页 100 条，源站按此分页";
  struct Case {
    PageSizeSeen seen;
    std::string expected;
  } cases[] = {
      {{100, std::nullopt, 30}, honoured},
      // The feed's `limit` decides, whatever the page holds (a last page).
      {{7, 100, 1}, honoured},
      {{100, 20, 30}, "  page_size: 请求每页 100 条，源站仍按每页 20 条分页，不支持 page_size"},
      {{20, std::nullopt, 30},
       "  page_size: 请求每页 100 条，源站仍按每页 20 条分页，不支持 page_size"},
      // One page of fewer records: the feed may or may not have cut it.
      {{7, std::nullopt, 1},
       "  page_size: 请求每页 100 条，首页只有 7 条且只有一页，无法判断源站是否支持"},
      {{7, std::nullopt, std::nullopt},
       "  page_size: 请求每页 100 条，首页只有 7 条且只有一页，无法判断源站是否支持"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commands::page_size_line(100, c.seen), c.expected)
        << c.seen.items << " items, limit " << c.seen.limit.value_or(-1);
  }
}

TEST(PaceNotesTest, APauseThatHoldsPostingBelowTenASecondIsNoted) {
  // The default delays: 3 workers, 1.25 s on average after each record.
  EXPECT_EQ(
      commands::posting_pace_note(3, {0.5, 2.0}, false),
      "提示: 每条数据之后平均暂停 1.2 秒 (min_request_delay/max_request_delay (未设置 "
      "post_pause))，3 个线程每秒最多提交约 2.4 条；暂停是为了礼让采集源，提交到自己的站点可设 "
      "\"post_pause\": [0, 0]");
  EXPECT_EQ(commands::posting_pace_note(1, {0.2, 0.2}, true),
            "提示: 每条数据之后平均暂停 0.2 秒 (post_pause)，1 个线程每秒最多提交约 5.0 条；"
            "暂停是为了礼让采集源，提交到自己的站点可设 \"post_pause\": [0, 0]");
  // 10 a second and faster, or no pause at all: nothing to note.
  EXPECT_EQ(commands::posting_pace_note(1, {0.1, 0.1}, true), std::nullopt);
  EXPECT_EQ(commands::posting_pace_note(10, {0, 2.0}, false), std::nullopt);
  EXPECT_EQ(commands::posting_pace_note(3, {0, 0}, true), std::nullopt);
}

}  // namespace
