/*
 * Tests the check that lets a collected item pass or refuses it with a reason. Rules are read from
 * a configuration, and judged applies them to one item, which it may change. For a video, the
 * title is checked and rewritten before the keyword filter sees it, then stored in the item, and
 * play links are looked at after that; a late refusal therefore leaves the new title in place. An
 * ordinary refusal logs one DEBUG message, while a value of the wrong type is refused with an
 * ERROR message instead of an exception reaching the caller.
 */
#include "process/item_validation.h"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "support/records.h"

namespace {

using common::Json;
using common::Level;
using testing_support::judged;
using testing_support::LogCapture;

// An item that passes every step; cases change one part of it.
Json valid_item(Json changes = Json::object()) {
  // The nonzero type_id is what lets this item do without a type_name; cases that remove it or set
  // it to 0 have to supply one to pass.
  Json item = {{"vod_name", "电影A"}, {"type_id", 1}, {"vod_play_url", "第1集$http://v/1.m3u8"}};
  for (const auto& [key, value] : changes.items()) {
    if (value.is_discarded()) {
      item.erase(key);
    } else {
      item[key] = value;
    }
  }
  return item;
}

// Tells valid_item to delete a key. Null could not do this, because it is a value with its own
// meaning: a null type_id passes, while an absent one without a type_name is refused.
const Json kRemove = Json(Json::value_t::discarded);

// The rules of `config`, read and applied to one video item.
bool validate(Json& item, const Json& config) {
  // judged works on the caller's item and not on a copy, so a test can look at the rewritten title
  // afterwards.
  return judged(item, process::ContentKind::kVod, process::read_validation_rules(config)).passed;
}

struct Case {
  const char* name;
  Json config;
  Json item;
  bool passes;
  std::string debug;  // the refusal's DEBUG message, when refused
};

TEST(ItemValidationTest, StepsRefuseWithTheirMessage) {
  const Json keywords_abc = {{"filter_keywords", {"abc"}}};
  // The inner braces hold plain strings and not pairs, so they build a JSON array: an empty rule,
  // which is skipped, followed by abc.
  const Json rules_abc = {{"enable_filter", true}, {"filter_rules", {"", "abc"}}};
  // A vod_name of blanks is not empty, so title is not consulted and the item has no title; an
  // empty vod_name does fall through to title. For the category, 0, 0.0 and false count as unset
  // and call for a type_name, but null and the text "0" count as set. A type_name of 7 does no
  // harm beside type_id 2, since it is not read then.
  const Case cases[] = {
      {"no title", Json::object(), valid_item({{"vod_name", kRemove}}), false,
       "验证失败: 缺少标题"},
      {"blank vod_name hides title", Json::object(),
       valid_item({{"vod_name", " \u3000"}, {"title", "电影A"}}), false, "验证失败: 缺少标题"},
      {"title used when vod_name empty", Json::object(),
       valid_item({{"vod_name", ""}, {"title", "电影A"}}), true, ""},
      {"keyword is case-sensitive", keywords_abc, valid_item({{"vod_name", "ABC"}}), true, ""},
      {"keyword contained", keywords_abc, valid_item({{"vod_name", "xabcx"}}), false,
       "验证失败: 《xabcx》 含有过滤关键词"},
      {"empty keyword refuses all",
       {{"filter_keywords", {""}}},
       valid_item(),
       false,
       "验证失败: 《电影A》 含有过滤关键词"},
      {"single text keyword",
       {{"filter_keywords", "电影"}},
       valid_item(),
       false,
       "验证失败: 《电影A》 含有过滤关键词"},
      {"filter rule ignores case", rules_abc, valid_item({{"vod_name", "xABCx"}}), false,
       "验证失败: 《xABCx》 匹配过滤规则 'abc'"},
      {"filter rule as configured",
       {{"enable_filter", 1}, {"filter_rules", {"HD"}}},
       valid_item({{"vod_name", "电影hd"}}),
       false,
       "验证失败: 《电影hd》 匹配过滤规则 'HD'"},
      {"empty filter rules skipped",
       {{"enable_filter", true}, {"filter_rules", {"", nullptr, 0}}},
       valid_item(),
       true,
       ""},
      {"filter rules off",
       {{"filter_rules", {"abc"}}},
       valid_item({{"vod_name", "abc"}}),
       true,
       ""},
      {"filter rules switched off",
       {{"enable_filter", false}, {"filter_rules", {"abc"}}},
       valid_item({{"vod_name", "abc"}}),
       true,
       ""},
      {"type_id 5 without type_name", Json::object(), valid_item({{"type_id", 5}}), true, ""},
      {"type_id null", Json::object(), valid_item({{"type_id", nullptr}}), true, ""},
      {"type_id text 0", Json::object(), valid_item({{"type_id", "0"}}), true, ""},
      {"type_id 0, blank type_name", Json::object(),
       valid_item({{"type_id", 0}, {"type_name", "  "}}), false,
       "验证失败: 《电影A》 缺少分类信息"},
      {"type_id 0.0", Json::object(), valid_item({{"type_id", 0.0}}), false,
       "验证失败: 《电影A》 缺少分类信息"},
      {"type_id false", Json::object(), valid_item({{"type_id", false}}), false,
       "验证失败: 《电影A》 缺少分类信息"},
      {"no type_id, no type_name", Json::object(), valid_item({{"type_id", kRemove}}), false,
       "验证失败: 《电影A》 缺少分类信息"},
      {"no type_id, type_name set", Json::object(),
       valid_item({{"type_id", kRemove}, {"type_name", "动作片"}}), true, ""},
      {"type_name not text, type_id set", Json::object(),
       valid_item({{"type_id", 2}, {"type_name", 7}}), true, ""},
      {"blank play links", Json::object(), valid_item({{"vod_play_url", " \n"}}), false,
       "验证失败: 《电影A》 缺少播放链接"},
      {"no play links", Json::object(), valid_item({{"vod_play_url", kRemove}}), false,
       "验证失败: 《电影A》 缺少播放链接"},
  };
  for (const auto& c : cases) {
    LogCapture logs;
    // The cases are const, and validate needs an item it can change.
    Json item = c.item;
    EXPECT_EQ(validate(item, c.config), c.passes) << c.name;
    auto debug = logs.messages(Level::kDebug);
    if (c.passes) {
      // The text after the macro is evaluated only if the check fails, so front() is not called on
      // an empty vector.
      EXPECT_TRUE(debug.empty()) << c.name << ": " << debug.front();
    } else {
      // A list of exactly one message: the first step that refuses ends the check, and later steps
      // add nothing.
      EXPECT_EQ(debug, std::vector<std::string>{c.debug}) << c.name;
    }
    EXPECT_TRUE(logs.messages(Level::kError).empty()) << c.name;
  }
}

// A video's vod_year against the configured range: the refusal names the
// year and the range; a record without a usable year passes.
TEST(ItemValidationTest, YearsFilterVideosOutsideTheRange) {
  // Both ends belong to the range, so 2015 and 2020 pass while 2014 and 2021 do not.
  const Json range = {{"years", "2015-2020"}};
  struct YearCase {
    Json vod_year;       // discarded: no vod_year
    std::string reason;  // empty: passes
  };
  const YearCase cases[] = {
      {"2015", ""},
      {"2020年", ""},
      {2018, ""},
      {kRemove, ""},
      {"", ""},
      {"0", ""},
      {"未知", ""},
      {"2014", "年份 2014 不在 2015-2020 内"},
      {2021, "年份 2021 不在 2015-2020 内"},
  };
  for (const YearCase& c : cases) {
    LogCapture logs;
    // For kRemove, valid_item finds no vod_year to erase and returns the plain item, which is the
    // case of a record without a year.
    Json item = valid_item({{"vod_year", c.vod_year}});
    const process::Verdict verdict =
        judged(item, process::ContentKind::kVod, process::read_validation_rules(range));
    EXPECT_EQ(verdict.passed, c.reason.empty()) << c.vod_year.dump();
    EXPECT_EQ(verdict.reason, c.reason) << c.vod_year.dump();
  }
  // Only videos: an article of any year passes.
  Json article = {{"art_name", "文章A"}, {"type_id", 1}, {"vod_year", "1999"}};
  // The article does carry vod_year 1999, well outside the range, so it is the kind that exempts
  // it and not a missing field.
  EXPECT_TRUE(
      judged(article, process::ContentKind::kArt, process::read_validation_rules(range)).passed);
}

TEST(ItemValidationTest, FailuresRefuseWithError) {
  // A type_name of 7 fails here because type_id is 0 and the name has to be read; with type_id 2
  // the same value passes in StepsRefuseWithTheirMessage.
  const Case cases[] = {
      {"item is a list", Json::object(), Json::array({1}), false, ""},
      {"item is null", Json::object(), Json(), false, ""},
      {"title is a number", Json::object(), valid_item({{"vod_name", 5}}), false, ""},
      {"title from title key is a list", Json::object(),
       valid_item({{"vod_name", kRemove}, {"title", {"a"}}}), false, ""},
      {"type_name not text, type_id 0", Json::object(),
       valid_item({{"type_id", 0}, {"type_name", 7}}), false, ""},
      {"play links not text", Json::object(), valid_item({{"vod_play_url", {"a"}}}), false, ""},
      // Filters of the wrong form end start-up before any item
      // (ItemFiltersTest.MalformedPartsAreNamedBeforeAnyTitle).
  };
  for (const auto& c : cases) {
    LogCapture logs;
    Json item = c.item;
    EXPECT_FALSE(validate(item, c.config)) << c.name;
    auto errors = logs.messages(Level::kError);
    ASSERT_EQ(errors.size(), 1u) << c.name;
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(errors[0].rfind("验证数据项异常: ", 0), 0u) << errors[0];
    // Some detail must follow the prefix, but its wording is left open.
    EXPECT_GT(errors[0].size(), std::string("验证数据项异常: ").size()) << c.name;
  }
  // Empty keyword lists are never scanned, whatever their kind.
  for (const Json& empty : {Json(), Json(0), Json(false), Json(""), Json::object()}) {
    Json item = valid_item();
    EXPECT_TRUE(validate(item, {{"filter_keywords", empty}})) << empty.dump();
  }
}

TEST(ItemValidationTest, NewTitleIsWrittenBackAfterTheKeywordFilter) {
  // The inner pair builds an object, so a rule is a key with its replacement as the value: A
  // becomes B.
  const Json config = {{"title_replace_rules", {{"A", "B"}}}};
  LogCapture logs;

  // The title comes from the title key here, yet the result goes to both fields, so vod_name is
  // filled as well.
  Json from_title = valid_item({{"vod_name", ""}, {"title", "A"}});
  EXPECT_TRUE(validate(from_title, config));
  EXPECT_EQ(from_title["vod_name"], "B");
  EXPECT_EQ(from_title["title"], "B");
  EXPECT_TRUE(logs.has(Level::kDebug, "标题替换: 'A' -> 'B'"));

  Json no_name_key = valid_item({{"vod_name", kRemove}, {"title", "A"}});
  EXPECT_TRUE(validate(no_name_key, config));
  EXPECT_EQ(no_name_key["vod_name"], "B");
  EXPECT_EQ(no_name_key["title"], "B");

  // The rule replaces the matching part and keeps the rest. A title key the item lacks is not
  // created.
  Json only_name = valid_item({{"vod_name", "xAx"}});
  EXPECT_TRUE(validate(only_name, config));
  EXPECT_EQ(only_name["vod_name"], "xBx");
  EXPECT_FALSE(only_name.contains("title"));

  // Refused by a keyword the rules bring in: the old title stays.
  Json keyword = valid_item({{"vod_name", "A"}});
  Json with_keyword = config;
  with_keyword["filter_keywords"] = {"B"};
  // The filter sees the rewritten title B before it is stored. The refusal comes first, so the
  // item still holds A.
  EXPECT_FALSE(validate(keyword, with_keyword));
  EXPECT_EQ(keyword["vod_name"], "A");
  // A keyword only the old title holds does not refuse.
  with_keyword["filter_keywords"] = {"A"};
  // The item still holds A from the refusal above. It becomes B before the filter looks for A, so
  // nothing is found and it passes.
  EXPECT_TRUE(validate(keyword, with_keyword));

  // Refused after the write-back: the new title stays.
  Json no_links = valid_item({{"vod_name", "A"}, {"vod_play_url", ""}});
  // Play links are checked after the title has been stored, which is why the message below names
  // 《B》 and the item keeps it.
  EXPECT_FALSE(validate(no_links, config));
  EXPECT_EQ(no_links["vod_name"], "B");
  EXPECT_TRUE(logs.has(Level::kDebug, "验证失败: 《B》 缺少播放链接"));
}

TEST(ItemValidationTest, RuleThatEmptiesTheTitleStillPasses) {
  Json item = valid_item({{"vod_name", "[广告]"}});
  // The test for a missing title looks at the text before replacement, so [广告] counts as present
  // and the empty result is stored.
  EXPECT_TRUE(validate(item, {{"title_replace_rules", {{R"(\[.*?\])", ""}}}}));
  EXPECT_EQ(item["vod_name"], "");
}

TEST(ItemValidationTest, RefusedRuleWarnsForEveryItem) {
  // Read once and used for both items, so the second warning cannot come from reading the rules
  // again.
  const auto rules =
      process::read_validation_rules({{"title_replace_rules", {{"(bad", "x"}, {"A", "B"}}}});
  // Starts after the rules were read, so the warnings counted below come from judging the items.
  LogCapture logs;
  for (int i = 0; i < 2; ++i) {
    Json item = valid_item({{"vod_name", "A"}});
    EXPECT_TRUE(judged(item, process::ContentKind::kVod, rules).passed);
    // The pattern that fails is skipped and the rule after it still runs.
    EXPECT_EQ(item["vod_name"], "B");
  }
  auto warnings = logs.messages(Level::kWarning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], warnings[1]);
  EXPECT_EQ(warnings[0].rfind("标题替换规则 '(bad' -> 'x' 出错: ", 0), 0u) << warnings[0];
}

}  // namespace

namespace {

TEST(ItemValidationTest, OtherKindsAreJudgedByTheirNameField) {
  const Json config = {{"title_replace_rules", {{"旧", "新"}}},
                       {"filter_keywords", {"广告"}},
                       {"play_from_allow", {"m3u8"}}};
  struct KindCase {
    // The role passes although its vod_name holds the keyword 广告, and the article that has only a
    // vod_name is refused for lack of a title: the kind's own name field is the one that counts.
    process::ContentKind kind;
    Json item;
    bool passes;
    std::string reason;
  } cases[] = {
      // No play links, no category: what they need is checked before the post.
      {process::ContentKind::kArt, {{"art_name", "旧闻"}}, true, ""},
      {process::ContentKind::kRole, {{"role_name", "旧角色"}, {"vod_name", "广告片"}}, true, ""},
      // Chapter groups keep their play format whatever the video play sources allow.
      {process::ContentKind::kManga,
       {{"manga_name", "旧漫"}, {"type_id", 24}, {"manga_chapter_from", "mhzyk"}},
       true,
       ""},
      {process::ContentKind::kActor, {{"actor_name", "广告演员"}}, false, "含有过滤关键词 '广告'"},
      {process::ContentKind::kArt, {{"vod_name", "旧闻"}}, false, "缺少标题"},
  };
  // Bound by plain reference because judged writes the new title into the item, which is read
  // again below.
  for (auto& [kind, item, passes, reason] : cases) {
    process::Verdict verdict = judged(item, kind, process::read_validation_rules(config));
    EXPECT_EQ(verdict.passed, passes) << item.dump();
    EXPECT_EQ(verdict.reason, reason) << item.dump();
    if (passes) {
      const std::string name(process::describe(kind).name_field);
      // 新 takes three bytes in UTF-8, so the first three bytes show that the replacement reached
      // the name field of this kind.
      EXPECT_EQ(item[name].get<std::string>().substr(0, 3), "新") << item.dump();
    }
  }
}

}  // namespace
