/*
 * Tests the keyword and rule filters, from reading them out of a configuration to matching titles
 * and reporting malformed values. read_filter_rules builds both lists once, and the two matching
 * functions return a pointer to the first entry found in a title, or null. Keywords respect case
 * and apply whenever they are set, while rules ignore case and need enable_filter. filter_problem
 * looks at the same configuration and returns a text for the first malformed part, or nothing.
 */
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
  for (const auto& keyword : filters.keywords) texts.push_back(keyword);
  return texts;
}

std::vector<std::pair<std::string, std::string>> rule_texts(const process::FilterRules& filters) {
  std::vector<std::pair<std::string, std::string>> texts;
  // text is the rule as configured, used in messages; lower is the form that titles are compared
  // with.
  for (const auto& rule : filters.rules) texts.emplace_back(rule.text, rule.lower);
  return texts;
}

TEST(ItemFiltersTest, ReadingTakesTheListsOnce) {
  struct Case {
    // An empty keyword is kept, but an empty rule is dropped, as are null, 0, false and an empty
    // list among the rules: of the seven values in the third case, HD and 枪版 remain. A single text
    // counts as a list of one. The switch goes by truthiness, so the text "yes" turns the rules
    // on.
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
  // Asserted before the pointer is dereferenced, because a miss returns null.
  ASSERT_NE(process::matching_filter_keyword(filters, "电影预告片"), nullptr);
  EXPECT_EQ(*process::matching_filter_keyword(filters, "电影预告片"), "预告");
  // The order of the configured list decides, not the position in the title: abc comes first in
  // this title, yet 预告 is returned.
  EXPECT_EQ(*process::matching_filter_keyword(filters, "xabcx预告"), "预告");
  EXPECT_EQ(process::matching_filter_keyword(filters, "ABC"), nullptr);
  ASSERT_NE(process::matching_filter_rule(filters, "电影hd版"), nullptr);
  // The title's hd is found through the rule's lower-case form, while text still gives HD.
  EXPECT_EQ(process::matching_filter_rule(filters, "电影hd版")->text, "HD");
  EXPECT_EQ(process::matching_filter_rule(filters, "电影"), nullptr);

  const auto disabled = process::read_filter_rules(Json::parse(R"({"filter_rules": ["HD"]})"));
  EXPECT_EQ(process::matching_filter_rule(disabled, "电影HD"), nullptr);
}

// A malformed value is named once, before any title, with the text an
// item's check would have met first; the reading leaves it out.
TEST(ItemFiltersTest, MalformedPartsAreNamedBeforeAnyTitle) {
  struct Case {
    // A null is malformed among the keywords but merely skipped among the rules, as the second and
    // the last case show.
    const char* config;
    const char* problem;  // "" when every filter can be used
    std::vector<std::string> keywords;
  } cases[] = {
      {R"({"filter_keywords": ["abc", 1]})", "过滤关键词 应为文本，而不是数字 1", {"abc"}},
      {R"({"filter_keywords": [null]})", "过滤关键词 应为文本，而不是空值", {}},
      {R"({"filter_keywords": 5})", "'filter_keywords' 应为文本列表，而不是数字 5", {}},
      {R"({"filter_keywords": true})", "'filter_keywords' 应为文本列表，而不是布尔值 True", {}},
      // The keywords come first.
      {R"({"filter_keywords": [2], "enable_filter": true, "filter_rules": [5]})",
       "过滤关键词 应为文本，而不是数字 2",
       {}},
      {R"({"enable_filter": true, "filter_rules": ["X", 5]})",
       "过滤规则 应为文本，而不是数字 5",
       {}},
      {R"({"enable_filter": true, "filter_rules": null})",
       "'filter_rules' 应为文本列表，而不是空值",
       {}},
      {R"({"enable_filter": true, "filter_rules": {}})",
       "'filter_rules' 应为文本列表，而不是对象 {}",
       {}},
      // Rules that are off are never used.
      {R"({"enable_filter": false, "filter_rules": null})", "", {}},
      {R"({"filter_rules": [5]})", "", {}},
      {R"({"enable_filter": true, "filter_rules": ["X", null, ""]})", "", {}},
  };
  for (const auto& c : cases) {
    const Json config = Json::parse(c.config);
    EXPECT_EQ(process::filter_problem(config).value_or(""), c.problem) << c.config;
    const auto filters = process::read_filter_rules(config);
    EXPECT_EQ(keyword_texts(filters), c.keywords) << c.config;
    // Once read, a malformed part must neither match nor throw. zzz contains none of the entries
    // that remain, so both lookups have to miss.
    EXPECT_EQ(process::matching_filter_keyword(filters, "zzz"), nullptr) << c.config;
    EXPECT_EQ(process::matching_filter_rule(filters, "zzz"), nullptr) << c.config;
  }
}

}  // namespace
