#include "process/item_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "process/item_validation.h"
#include "support/log_capture.h"
#include "support/records.h"

namespace {

using common::Json;
using common::Level;
using testing_support::judged;
using testing_support::LogCapture;

std::vector<std::string> keyword_texts(const process::FilterRules& filters) {
  std::vector<std::string> texts;
  for (const auto& keyword : filters.keywords.get()) texts.push_back(keyword.get());
  return texts;
}

std::vector<std::pair<std::string, std::string>> rule_texts(const process::FilterRules& filters) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& rule : filters.rules.get())
    texts.emplace_back(rule.get().text, rule.get().lower);
  return texts;
}

TEST(ItemFiltersTest, ReadingTakesTheListsOnce) {
  struct Case {
    const char* config;
    std::vector<std::string> keywords;
    bool rules_enabled;
    std::vector<std::pair<std::string, std::string>> rules;  // text, lower case
  } cases[] = {
      {R"({})", {}, false, {}},
      {R"({"filter_keywords": "预告", "filter_rules": "Sample"})",
       {"预告"},
       false,
       {{"Sample", "sample"}}},
      {R"({"filter_keywords": ["枪版", "", "TC"], "enable_filter": "yes",
           "filter_rules": ["", null, "HD", 0, false, [], "枪版"]})",
       {"枪版", "", "TC"},
       true,
       {{"HD", "hd"}, {"枪版", "枪版"}}},
      // Keywords that are not set are none, whatever their kind.
      {R"({"filter_keywords": null, "enable_filter": 0, "filter_rules": []})", {}, false, {}},
      {R"({"filter_keywords": {}})", {}, false, {}},
      {R"({"filter_keywords": 0})", {}, false, {}},
      {R"({"filter_keywords": ""})", {}, false, {}},
  };
  for (const auto& c : cases) {
    const auto filters = process::read_filter_rules(Json::parse(c.config));
    EXPECT_EQ(keyword_texts(filters), c.keywords) << c.config;
    EXPECT_EQ(filters.rules_enabled, c.rules_enabled) << c.config;
    EXPECT_EQ(rule_texts(filters), c.rules) << c.config;
  }
}

TEST(ItemFiltersTest, MatchingKeywordsAndRules) {
  const auto filters = process::read_filter_rules(Json::parse(
      R"({"filter_keywords": ["预告", "abc"], "enable_filter": true, "filter_rules": ["HD"]})"));
  ASSERT_NE(process::matching_filter_keyword(filters, "电影预告片"), nullptr);
  EXPECT_EQ(*process::matching_filter_keyword(filters, "电影预告片"), "预告");
  EXPECT_EQ(*process::matching_filter_keyword(filters, "xabcx预告"), "预告");
  EXPECT_EQ(process::matching_filter_keyword(filters, "ABC"), nullptr);
  ASSERT_NE(process::matching_filter_rule(filters, "电影hd版"), nullptr);
  EXPECT_EQ(process::matching_filter_rule(filters, "电影hd版")->text, "HD");
  EXPECT_EQ(process::matching_filter_rule(filters, "电影"), nullptr);

  const auto disabled = process::read_filter_rules(Json::parse(R"({"filter_rules": ["HD"]})"));
  EXPECT_EQ(process::matching_filter_rule(disabled, "电影HD"), nullptr);
}

// A malformed value is read without complaint and fails when a title reaches
// it, with the same text every time; the entries before it still match.
TEST(ItemFiltersTest, MalformedPartsFailWhereTheyAreReached) {
  struct Case {
    const char* config;
    const char* title;
    const char* failure;  // "" when the check gets through
    bool refused;
  } cases[] = {
      {R"({"filter_keywords": ["abc", 1]})", "xabcx", "", true},
      {R"({"filter_keywords": ["abc", 1]})", "zzz", "过滤关键词 应为文本，而不是数字 1", false},
      {R"({"filter_keywords": [null]})", "zzz", "过滤关键词 应为文本，而不是空值", false},
      {R"({"filter_keywords": 5})", "zzz", "'filter_keywords' 应为文本列表，而不是数字 5", false},
      {R"({"filter_keywords": true})", "zzz", "'filter_keywords' 应为文本列表，而不是布尔值 True",
       false},
      {R"({"enable_filter": true, "filter_rules": ["X", 5]})", "ax", "", true},
      {R"({"enable_filter": true, "filter_rules": ["X", 5]})", "zzz",
       "过滤规则 应为文本，而不是数字 5", false},
      {R"({"enable_filter": true, "filter_rules": null})", "zzz",
       "'filter_rules' 应为文本列表，而不是空值", false},
      {R"({"enable_filter": true, "filter_rules": {}})", "zzz",
       "'filter_rules' 应为文本列表，而不是对象 {}", false},
      {R"({"enable_filter": false, "filter_rules": null})", "zzz", "", false},
  };
  for (const auto& c : cases) {
    const auto filters = process::read_filter_rules(Json::parse(c.config));
    for (int use = 0; use < 2; ++use) {
      try {
        bool refused = process::matching_filter_keyword(filters, c.title) != nullptr ||
                       process::matching_filter_rule(filters, c.title) != nullptr;
        EXPECT_STREQ(c.failure, "") << c.config << " " << c.title;
        EXPECT_EQ(refused, c.refused) << c.config << " " << c.title;
      } catch (const common::Failure& failure) {
        EXPECT_STREQ(failure.what(), c.failure) << c.config << " " << c.title;
      }
    }
  }
}

TEST(ItemFiltersTest, ValidationReportsAMalformedFilterForEachItemThatReachesIt) {
  const auto rules = process::read_validation_rules(
      Json::parse(R"({"filter_keywords": ["预告", 1], "title_replace_rules": {"A": "预告"}})"));
  LogCapture logs;
  // The rule turns the title into a keyword before the malformed entry.
  Json refused = {{"vod_name", "A"}, {"type_id", 1}, {"vod_play_url", "u"}};
  EXPECT_FALSE(judged(refused, process::ContentKind::kVod, rules).passed);
  EXPECT_TRUE(logs.has(Level::kDebug, "验证失败: 《预告》 含有过滤关键词"));
  EXPECT_TRUE(logs.messages(Level::kError).empty());
  for (int i = 0; i < 2; ++i) {
    Json reaching = {{"vod_name", "B"}, {"type_id", 1}, {"vod_play_url", "u"}};
    EXPECT_FALSE(judged(reaching, process::ContentKind::kVod, rules).passed);
  }
  EXPECT_EQ(logs.count(Level::kError, "验证数据项异常: 过滤关键词 应为文本，而不是数字 1"), 2);
}

}  // namespace
