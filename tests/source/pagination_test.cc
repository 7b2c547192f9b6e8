#include "source/pagination.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "common/values.h"
#include "source/source_entry.h"
#include "source/url_rules.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using testing_support::LogCapture;

TEST(PaginationTest, PageObjectIsTheTopLevelOrItsData) {
  Json top = Json::parse(R"({"pagecount": 3, "page": 1, "data": {"pagecount": 9, "page": 2}})");
  EXPECT_EQ(source::page_object(top), &top);

  Json nested = Json::parse(R"({"data": {"pagecount": 9, "page": 2}, "list": []})");
  EXPECT_EQ(source::page_object(nested), &nested["data"]);

  for (const char* none : {R"({"list": []})", R"({"data": {"page": 2}})", R"({"data": []})",
                           R"([{"pagecount": 2}])", R"("pagecount")"}) {
    EXPECT_EQ(source::page_object(Json::parse(none)), nullptr) << none;
  }
  EXPECT_THROW(source::page_object(Json::parse(R"({"list": [{}], "data": null})")),
               common::Failure);
}

TEST(PaginationTest, NextPageFollowsPageAndPagecount) {
  struct Case {
    const char* page;
    const char* next;  // the next page number, or nullptr for none
  } cases[] = {
      {R"({"page": 1, "pagecount": 1})", nullptr},
      {R"({"pagecount": 3})", "2"},
      {R"({"page": 5, "pagecount": 3})", nullptr},
      {R"({"page": 2, "pagecount": 3})", "3"},
      {R"({"page": 1.0, "pagecount": 3})", "2.0"},
      {R"({"page": true, "pagecount": 3})", "2"},
      {R"({"page": -2, "pagecount": 3})", "-1"},
      {R"({"page": 1, "pagecount": 10.0})", nullptr},
      {R"({"page": 1, "pagecount": null})", nullptr},
      {R"({"page": 1, "pagecount": [10]})", nullptr},
      {R"({"page": 1, "pagecount": "ten"})", nullptr},
      {R"({"page": 1, "pagecount": "7.0"})", nullptr},
      {R"({"page": 1, "pagecount": 18446744073709551615})", nullptr},
      {R"({"page": null, "pagecount": null})", nullptr},
      // Texts of digits, as many feeds send them, are read as integers.
      {R"({"page": "1", "pagecount": "7181"})", "2"},
      {R"({"page": "3", "pagecount": 10})", "4"},
      {R"({"page": " 9 ", "pagecount": "10"})", "10"},
      {R"({"page": "10", "pagecount": "10"})", nullptr},
      {R"({"page": 18446744073709551615, "pagecount": 3})", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<source::NextPage> next = source::next_page(Json::parse(c.page));
    if (!c.next) {
      EXPECT_FALSE(next) << c.page;
      continue;
    }
    ASSERT_TRUE(next) << c.page;
    EXPECT_EQ(next->number.dump(), c.next) << c.page;
  }
  EXPECT_EQ(source::next_page(Json::parse(R"({"page": "1", "pagecount": "7181"})"))->page_count,
            7181);
}

// A page number with a fraction would give "pg=2.5", then "pg=3.5.5" and so
// on for ever: the paging ends there instead, whatever the page count.
TEST(PaginationTest, PageWithAFractionEndsThePaging) {
  for (const char* page :
       {R"({"page": 1.5, "pagecount": 3})", R"({"page": 2.5, "pagecount": 2})",
        R"({"page": -0.5, "pagecount": 3})", R"({"page": 1e-300, "pagecount": 9})"}) {
    LogCapture log;
    EXPECT_FALSE(source::next_page(Json::parse(page))) << page;
    std::string shown = common::text_form(Json::parse(page)["page"]);
    EXPECT_EQ(log.messages(common::Level::kWarning),
              std::vector<std::string>{"页码不是整数，停止翻页: " + shown})
        << page;
  }
  LogCapture log;
  EXPECT_EQ(source::next_page(Json::parse(R"({"page": 2.0, "pagecount": 3})"))->number.dump(),
            "3.0");
  EXPECT_TRUE(log.records().empty());
}

TEST(PaginationTest, PageThatCannotBeComparedFails) {
  for (const char* page :
       {R"({"page": null, "pagecount": 10})", R"({"page": [], "pagecount": 10})",
        R"({"page": {}, "pagecount": 10})", R"({"page": "2.0", "pagecount": 10})",
        R"({"page": "", "pagecount": 10})", R"(["pagecount"])", R"("pagecount: 3")"}) {
    EXPECT_THROW(source::next_page(Json::parse(page)), common::Failure) << page;
  }
}

TEST(PaginationTest, NextPageUrlReplacesEveryNumberedPgOrAppendsOne) {
  struct Case {
    const char* url;
    Json number;
    const char* expected;
  } cases[] = {
      {"http://f.test/api.php", 2, "http://f.test/api.php?pg=2"},
      {"http://f.test/api.php?ac=list", 2, "http://f.test/api.php?ac=list&pg=2"},
      {"http://f.test/?ac=list&pg=1#pg=1", 2, "http://f.test/?ac=list&pg=2#pg=2"},
      {"http://f.test/?ac=list&xpg=3", 4, "http://f.test/?ac=list&xpg=4"},
      {"http://f.test/?pg=&ac=list", 2, "http://f.test/?pg=&ac=list"},
      {"http://f.test/?pg=12abc", 13, "http://f.test/?pg=13abc"},
      {"http://f.test/?ac=list&h=24&pg=1", 2.0, "http://f.test/?ac=list&h=24&pg=2.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(source::next_page_url(c.url, c.number), c.expected) << c.url;
}

TEST(HourWindowTest, HoursAboveZeroAreWrittenAsH) {
  struct Case {
    const char* url;
    Json hours;
    const char* expected;
  } cases[] = {
      {"http://f.test/?ac=list", 24, "http://f.test/?ac=list&h=24"},
      {"http://f.test/api.php", 24, "http://f.test/api.php?h=24"},
      {"http://f.test/?ac=list&h=6", 24, "http://f.test/?ac=list&h=24"},
      {"http://f.test/?ac=list&width=100", 24, "http://f.test/?ac=list&width=24"},
      {"http://f.test/?ac=list&with=all", 24, "http://f.test/?ac=list&with=all"},
      {"http://f.test/?ac=list", 24.0, "http://f.test/?ac=list&h=24.0"},
      {"http://f.test/?ac=list&h=24&pg=2", 24, "http://f.test/?ac=list&h=24&pg=2"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(source::apply_hour_window(c.url, *source::hour_window_value(c.hours)), c.expected)
        << c.url;
    EXPECT_EQ(log.messages(common::Level::kDebug),
              std::vector<std::string>{std::string("为URL添加时间限制参数: ") + c.expected})
        << c.url;
  }
}

TEST(HourWindowTest, HoursOfZeroOrBelowLeaveTheUrlAlone) {
  for (const Json& hours : {Json(0), Json(-3), Json(0.0), Json(false)}) {
    LogCapture log;
    EXPECT_EQ(source::apply_hour_window("http://f.test/?h=6", *source::hour_window_value(hours)),
              "http://f.test/?h=6");
    EXPECT_TRUE(log.records().empty());
  }
  for (const Json& hours : {Json("24"), Json(), Json::array(), Json::object()}) {
    EXPECT_EQ(source::hour_window_value(hours), std::nullopt) << hours.dump();
  }
}

}  // namespace

namespace {

// The page size is a query parameter found by its whole name, in place when
// the URL has it, else appended before any fragment.
TEST(PageSizeTest, PagesizeIsWrittenIntoThePageUrl) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://f.test/api.php/provide/vod/", "http://f.test/api.php/provide/vod/?pagesize=100"},
      {"http://f.test/?ac=list", "http://f.test/?ac=list&pagesize=100"},
      {"http://f.test/?", "http://f.test/?pagesize=100"},
      {"http://f.test/?ac=list&", "http://f.test/?ac=list&pagesize=100"},
      {"http://f.test/?ac=list&pagesize=20&pg=3", "http://f.test/?ac=list&pagesize=100&pg=3"},
      {"http://f.test/?pagesize=20", "http://f.test/?pagesize=100"},
      {"http://f.test/?pagesize=&pg=3", "http://f.test/?pagesize=100&pg=3"},
      {"http://f.test/?pagesize&pg=3", "http://f.test/?pagesize=100&pg=3"},
      {"http://f.test/?pagesize=20&pagesize=30", "http://f.test/?pagesize=100&pagesize=100"},
      {"http://f.test/?xpagesize=20", "http://f.test/?xpagesize=20&pagesize=100"},
      {"http://f.test/?pagesizes=20", "http://f.test/?pagesizes=20&pagesize=100"},
      {"http://f.test/?ac=list#top", "http://f.test/?ac=list&pagesize=100#top"},
      {"http://f.test/#top?pagesize=20", "http://f.test/?pagesize=100#top?pagesize=20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source::set_query_value(c.url, "pagesize", "100"), c.expected) << c.url;
  }
}

TEST(PageSizeTest, APageRequestCarriesTheHourWindowAndThePageSize) {
  source::SourceEntry entry = source::read_source_entry({{"hours", 24}});
  EXPECT_EQ(source::page_request_url(entry, "http://f.test/?ac=list&pg=2"),
            "http://f.test/?ac=list&pg=2&h=24");
  entry.page_size = 50;
  EXPECT_EQ(source::page_request_url(entry, "http://f.test/?ac=list&pagesize=20&pg=2"),
            "http://f.test/?ac=list&pagesize=50&pg=2&h=24");
}

}  // namespace
