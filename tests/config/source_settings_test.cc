// Record rules of a source entry of its own: category mapping, default type
// id and play sources.
#include "config/settings.h"

#include <gtest/gtest.h>

#include "support/category_mappings.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using common::Level;

// Feeds JSON documents to config::read_settings and checks the rules it derives for single
// sources. The result maps a source's zero-based position in collect_urls to a complete set of
// rules, with the top-level values filling whatever the source leaves out. Malformed values are
// reported as warnings, which the tests read back from a log capture.
TEST(SourceSettingsTest, ASourceEntryOverridesTheTopLevelRulesForItsRecords) {
  const process::CategoryMapping top = testing_support::mapping_of(R"({"剧情": 11, "喜剧": 7})");
  Json document = Json::parse(R"({
    "default_type_id": 1,
    "play_from_allow": ["m3u8"],
    "category_mapping": {"剧情": 11, "喜剧": 7},
    "collect_urls": [
      {"url": "http://a/"},
      {"url": "http://b/", "category_mapping": {"喜剧": 16, "大陆剧": 13, "动作": "x"}},
      {"url": "http://c/", "default_type_id": 5, "play_from_map": {"ckm3u8": "m3u8"}},
      {"url": "http://d/", "category_mapping": ["剧情"]}
    ]})");
  // Must exist before read_settings runs, because the warnings are logged during that call.
  testing_support::LogCapture logs;
  const std::map<std::size_t, config::SourceSettings> rules =
      config::read_settings(document, top).source_rules;

  // Four sources give three entries: position 0 sets only a URL, while position 3 counts even
  // though its one rule is malformed.
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_FALSE(rules.contains(0)) << "no rules of its own";
  // Its own entries first, then the top-level names it does not give.
  EXPECT_EQ(rules.at(1).category_mapping,
            testing_support::mapping_of(R"({"喜剧": 16, "大陆剧": 13, "剧情": 11})"));
  // A bad ID costs only its own name; the other two mappings of this source survive above.
  EXPECT_TRUE(logs.has_containing(Level::kWarning, "分类映射 '动作' 的ID 'x' 不是有效的整数"));
  EXPECT_EQ(rules.at(1).preparation.default_type_id, 1);

  EXPECT_EQ(rules.at(2).category_mapping, top);
  EXPECT_EQ(rules.at(2).preparation.default_type_id, 5);
  // One default_type_id in the source has to reach both preparation and type_ids.
  EXPECT_EQ(rules.at(2).type_ids.default_id, 5);
  const process::PlaySourceRules& plays = rules.at(2).validation.play_sources;
  EXPECT_EQ(plays.renames.at("ckm3u8"), "m3u8");
  ASSERT_TRUE(plays.allowed);
  EXPECT_TRUE(plays.allowed->contains("m3u8")) << "the top-level allow list stays";

  EXPECT_EQ(rules.at(3).category_mapping, top);
  // The message counts sources from one, so key 3 is reported as the fourth.
  EXPECT_TRUE(logs.has_containing(Level::kWarning,
                                  "配置问题: 第 4 个采集源的 'category_mapping' 应为对象，而不是"));
}

// A source's own `years` replaces the top-level range; one of another form
// is named and the top-level range stays.
TEST(SourceSettingsTest, ASourcesYearsReplaceTheTopLevelRangeUnlessMalformed) {
  Json document = Json::parse(R"({
    "years": "2015-",
    "collect_urls": [
      {"url": "http://a/"},
      {"url": "http://b/", "years": "-2000"},
      {"url": "http://c/", "years": "2000-1990"}
    ]})");
  testing_support::LogCapture logs;
  const config::Settings settings =
      config::read_settings(document, testing_support::mapping_of("{}"));

  ASSERT_TRUE(settings.validation.years);
  EXPECT_EQ(settings.validation.years->text, "2015-");
  // A source without rules gets no copy of the top-level range; that stays in settings.validation.
  EXPECT_FALSE(settings.source_rules.contains(0));
  ASSERT_TRUE(settings.source_rules.at(1).validation.years);
  EXPECT_EQ(settings.source_rules.at(1).validation.years->text, "-2000");
  // The range 2000-1990 ends before it starts, so it is rejected, yet the source still has an
  // entry holding the inherited range.
  ASSERT_TRUE(settings.source_rules.at(2).validation.years);
  EXPECT_EQ(settings.source_rules.at(2).validation.years->text, "2015-");
  EXPECT_TRUE(logs.has_containing(Level::kWarning, "配置问题: 第 3 个采集源的 'years' 应为"));
}

}  // namespace
