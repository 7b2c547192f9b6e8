#include "source/source_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "source/url_rules.h"

namespace {

using common::Json;

TEST(SourceEntryTest, EachKeyIsReadOnceIntoItsPlainValue) {
  struct Case {
    const char* entry;
    std::string url;
    bool url_is_text;
    std::optional<std::string> remark;
    std::string hour_window;
    bool use_proxy;
    std::optional<std::int64_t> max_pages;
  } cases[] = {
      {R"({})", "", false, std::nullopt, "", false, std::nullopt},
      {R"({"url": "http://a.test/?ac=list", "remark": "站A", "hours": 24, "use_proxy": true,
           "max_pages": 3})",
       "http://a.test/?ac=list", true, "站A", "24", true, 3},
      {R"({"url": "", "remark": "", "hours": 0, "use_proxy": false, "max_pages": 0})", "", false,
       std::nullopt, "", false, std::nullopt},
      {R"({"url": 12, "remark": 7, "hours": 1.5, "use_proxy": "yes", "max_pages": "4"})", "12",
       false, "7", "1.5", true, 4},
      {R"({"url": null, "hours": -2, "use_proxy": 0, "max_pages": -1})", "", false, std::nullopt,
       "", false, std::nullopt},
      {R"({"hours": false, "use_proxy": [], "max_pages": "many"})", "", false, std::nullopt, "",
       false, std::nullopt},
  };
  for (const auto& c : cases) {
    source::SourceEntry entry = source::read_source_entry(Json::parse(c.entry));
    EXPECT_EQ(entry.url, c.url) << c.entry;
    EXPECT_EQ(entry.url_is_text, c.url_is_text) << c.entry;
    EXPECT_EQ(entry.remark, c.remark) << c.entry;
    EXPECT_EQ(entry.hour_window, c.hour_window) << c.entry;
    EXPECT_EQ(entry.feeds_through_proxy, c.use_proxy) << c.entry;
    EXPECT_EQ(entry.max_pages, c.max_pages) << c.entry;
  }
}

TEST(SourceEntryTest, KindIsVideosUnlessNamedAndAnUnknownKindSkipsTheEntry) {
  struct Case {
    const char* entry;
    process::ContentKind kind;
    // An empty url is how a skipped entry shows itself; its kind stays kVod, so kind alone cannot
    // reveal the skip.
    std::string url;
  } cases[] = {
      {R"({"url": "http://a.test/"})", process::ContentKind::kVod, "http://a.test/"},
      {R"({"url": "http://a.test/", "kind": null})", process::ContentKind::kVod, "http://a.test/"},
      {R"({"url": "http://a.test/", "kind": "art"})", process::ContentKind::kArt, "http://a.test/"},
      {R"({"url": "http://a.test/", "kind": "role"})", process::ContentKind::kRole,
       "http://a.test/"},
      {R"({"url": "http://a.test/", "kind": "website"})", process::ContentKind::kVod, ""},
      {R"({"url": "http://a.test/", "kind": 2})", process::ContentKind::kVod, ""},
  };
  for (const auto& c : cases) {
    source::SourceEntry entry = source::read_source_entry(Json::parse(c.entry));
    EXPECT_EQ(entry.kind, c.kind) << c.entry;
    EXPECT_EQ(entry.url, c.url) << c.entry;
  }
}

// Start-up reports them (config::read_settings); the source runs without a
// window.
TEST(SourceEntryTest, HoursThatAreNoNumberGiveNoWindow) {
  for (const char* entry : {R"({"hours": "24"})", R"({"hours": null})", R"({"hours": [1]})"}) {
    source::SourceEntry read = source::read_source_entry(Json::parse(entry));
    EXPECT_EQ(read.hour_window, "") << entry;
    EXPECT_EQ(source::hour_window_value(Json::parse(entry)["hours"]), std::nullopt) << entry;
  }
}

}  // namespace
