#include "source/source_entry.h"

#include <gtest/gtest.h>

namespace {

using common::Json;

TEST(SourceEntryTest, FirstEntryWhoseUrlBeforeTheQueryBeginsTheRequestUrl) {
  Json sources = Json::parse(R"([
      {"remark": "no url", "hours": 1, "use_proxy": true},
      {"url": "", "hours": 2, "use_proxy": true},
      {"url": "http://a.test/api.php?ac=list", "hours": 24},
      {"url": "http://a.test/api.php?ac=videolist", "hours": 6, "use_proxy": true},
      {"url": "http://B.test/feed", "hours": 3, "use_proxy": true},
      {"url": "http://c.test/x?y", "use_proxy": "yes"}
    ])");
  struct Case {
    const char* url;
    Json use_proxy;
    Json hours;
  } cases[] = {
      {"http://a.test/api.php?ac=videolist&pg=2", false, 24},
      {"http://a.test/api.php/extra", false, 24},
      {"http://B.test/feed?pg=3", true, 3},
      {"http://b.test/feed?pg=3", false, 0},
      {"http://c.test/x", "yes", 0},
      {"http://d.test/", false, 0},
  };
  for (const auto& c : cases) {
    source::SourceSettings settings = source::find_source_settings(sources, c.url);
    EXPECT_EQ(settings.use_proxy, c.use_proxy) << c.url;
    EXPECT_EQ(settings.hours, c.hours) << c.url;
  }
}

TEST(SourceEntryTest, AnEntryStartingWithAQueryFitsEveryUrl) {
  Json sources = Json::parse(R"([{"url": "?ac=list", "hours": 5}, {"url": "http://a.test/"}])");
  EXPECT_EQ(source::find_source_settings(sources, "http://a.test/").hours, 5);
}

TEST(SourceEntryTest, MissingOrEmptyListGivesTheDefaults) {
  for (const Json& sources : {Json(), Json::array(), Json::object()}) {
    source::SourceSettings settings = source::find_source_settings(sources, "http://a.test/");
    EXPECT_EQ(settings.use_proxy, false);
    EXPECT_EQ(settings.hours, 0);
  }
}

}  // namespace
