/*
 * Checks how a record's text fields are turned into a category id and what is logged on the way.
 * The lookup tries the type name, then the class tags, then the title, and stops at the first hit.
 * The tables pair a mapping and a record with the log line they must give, so the wording of the
 * messages is fixed here as well. The last test covers the mapping itself: exact lookup,
 * replacement of an id and insertion order.
 */
#include "process/category_mapping.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/category_mappings.h"
#include "support/log_capture.h"
#include "support/records.h"

namespace {

using testing_support::mapping_of;

using common::Json;
using common::Level;
using testing_support::LogCapture;
using testing_support::video;

struct Case {
  const char* mapping;  // JSON, in document order
  Json item;
  // Optional because 0 and negative numbers are ids too, which leaves no number free to mean that
  // nothing matched.
  std::optional<std::int64_t> expected;
  std::string info;  // the one INFO line of the match
};

TEST(CategoryMappingTest, CascadeFindsTheFirstMatchingStep) {
  // Order matters inside a step. For a type name, normalised equality and containment share one
  // pass over the mapping: "动作片 " misses the exact lookup, meets 动作 first and gives 6, though 动作片
  // would be equal. For a tag, equality is tried over all names first, so " ACTION " gives 5 and
  // not the 2 of "act". Common categories have their own order: 综艺 wins although the mapping lists
  // 动漫 first. A blank type name, or the empty tag after a trailing comma, counts as contained in
  // the first name listed.
  const Case cases[] = {
      // Category name: exact, common categories, normalised or partial.
      {R"({"电影": 1, "电视剧": 2})",
       {{"type_name", "电影"}},
       1,
       "分类名称 '电影' 精确匹配到分类ID 1"},
      {R"({"电影": 1, "电视剧": 2})",
       {{"type_name", "国产电影"}},
       1,
       "分类名称 '国产电影' 包含关键词 '电影'，匹配到分类ID 1"},
      {R"({"电影": 1, "动漫": 4})",
       {{"type_name", "动漫电影"}},
       1,
       "分类名称 '动漫电影' 包含关键词 '电影'，匹配到分类ID 1"},
      {R"({"动漫": 4, "综艺": 3})",
       {{"type_name", "综艺动漫"}},
       3,
       "分类名称 '综艺动漫' 包含关键词 '综艺'，匹配到分类ID 3"},
      {R"({"动作": 6, "动作片": 7})",
       {{"type_name", "动作片"}},
       7,
       "分类名称 '动作片' 精确匹配到分类ID 7"},
      {R"({"动作": 6, "动作片": 7})",
       {{"type_name", "动作片 "}},
       6,
       "分类名称 '动作片 ' 部分匹配到关键词 '动作'，设置分类ID为 6"},
      {R"({"动作": 6, "动作片 ": 7})",
       {{"type_name", "动作片"}},
       6,
       "分类名称 '动作片' 部分匹配到关键词 '动作'，设置分类ID为 6"},
      {R"({"Action": 5})",
       {{"type_name", "ACTION"}},
       5,
       "分类名称 'ACTION' 规范化后匹配到 'Action'，设置分类ID为 5"},
      {R"({"ＡＢＣ": 3})",
       {{"type_name", " ａｂｃ\u3000"}},
       3,
       "分类名称 ' ａｂｃ\u3000' 规范化后匹配到 'ＡＢＣ'，设置分类ID为 3"},
      {R"({"电影": 1, "电视剧": 2})",
       {{"type_name", "  "}},
       1,
       "分类名称 '  ' 部分匹配到关键词 '电影'，设置分类ID为 1"},
      {R"({"电影": 1, "": 8})",
       {{"type_name", "喜剧"}},
       8,
       "分类名称 '喜剧' 部分匹配到关键词 ''，设置分类ID为 8"},
      // Class tags: exact, then equality over all names, then containment.
      {R"({"动作": 6, "动作片 ": 7})",
       {{"vod_class", "动作片"}},
       7,
       "分类标签 '动作片' 规范化后匹配到 '动作片 '，设置分类ID为 7"},
      {R"({"act": 2, "Action": 5})",
       {{"vod_class", " ACTION "}},
       5,
       "分类标签 'ACTION' 规范化后匹配到 'Action'，设置分类ID为 5"},
      {R"({"act": 2, "Action": 5})",
       {{"vod_class", "xaction"}},
       2,
       "分类标签 'xaction' 部分匹配到关键词 'act'，设置分类ID为 2"},
      {R"({"喜剧片": 3, "电影": 1})",
       {{"vod_class", "动作, 喜剧片"}},
       3,
       "分类标签 '喜剧片' 精确匹配到分类ID 3"},
      {R"({"电影": 1, "电视剧": 2})",
       {{"vod_class", "喜剧,"}},
       1,
       "分类标签 '' 部分匹配到关键词 '电影'，设置分类ID为 1"},
      {R"({"电影": 1, "电视剧": 2})",
       {{"vod_class", "喜剧,,武侠"}},
       1,
       "分类标签 '' 部分匹配到关键词 '电影'，设置分类ID为 1"},
      {R"({"电影": 1, "电视剧": 2})",
       {{"vod_class", "喜剧，电影"}},
       1,
       "分类标签 '喜剧，电影' 部分匹配到关键词 '电影'，设置分类ID为 1"},
      // Title: names it contains, then the keyword groups.
      {R"({"电影": 1})",
       {{"type_name", "喜剧"}, {"vod_name", "电影X"}},
       1,
       "标题 '电影X' 匹配到关键词 '电影'，设置分类ID为 1"},
      {R"({"动作": 6, "电影": 1})",
       {{"vod_name", "动作电影"}},
       6,
       "标题 '动作电影' 匹配到关键词 '动作'，设置分类ID为 6"},
      {R"({"": 8})", {{"title", "任何"}}, 8, "标题 '任何' 匹配到关键词 ''，设置分类ID为 8"},
      {R"({"电影": 1})",
       {{"vod_name", "The Movie"}},
       1,
       "标题 'The Movie' 包含电影关键词 'movie'，设置为电影分类 1"},
      {R"({"电视剧": 2})",
       {{"vod_name", "MTV Movie Awards"}},
       2,
       "标题 'MTV Movie Awards' 包含剧集关键词 'tv'，设置为电视剧分类 2"},
      {R"({"综艺": 3, "动漫": 4})",
       {{"vod_name", "Anime Show"}},
       4,
       "标题 'Anime Show' 包含动漫关键词 'anime'，设置为动漫分类 4"},
      {R"({"综艺": 3})",
       {{"vod_name", "Anime Show"}},
       3,
       "标题 'Anime Show' 包含综艺关键词 'show'，设置为综艺分类 3"},
      {R"({"纪录片": 5})",
       {{"vod_name", "地球纪实"}},
       5,
       "标题 '地球纪实' 包含纪录片关键词 '纪实'，设置为纪录片分类 5"},
      // Ids of 0 and below come back like any other.
      {R"({"电影": 0})", {{"type_name", "电影"}}, 0, "分类名称 '电影' 精确匹配到分类ID 0"},
      {R"({"电影": -3})", {{"type_name", "电影"}}, -3, "分类名称 '电影' 精确匹配到分类ID -3"},
  };
  for (const auto& c : cases) {
    // A new capture for each row, so the comparison with a one-element list below proves that this
    // row logged exactly one INFO line.
    LogCapture logs;
    process::CategoryMapping mapping = mapping_of(c.mapping);
    EXPECT_EQ(process::map_category(video(c.item), mapping), c.expected) << c.item.dump();
    EXPECT_EQ(logs.messages(Level::kInfo), std::vector<std::string>{c.info}) << c.item.dump();
    EXPECT_TRUE(logs.messages(Level::kWarning).empty()) << c.item.dump();
  }
}

TEST(CategoryMappingTest, LogsEveryStepTriedWhenNothingMatches) {
  process::CategoryMapping mapping = mapping_of(R"({"科幻": 9, "电视剧": 2})");
  // "Some Movie" holds the keyword movie, but the mapping has no 电影 to take an id from, so the
  // title step fails like the two before it.
  Json item = {{"vod_name", "Some Movie"}, {"type_name", "喜剧"}, {"vod_class", "a,b"}};
  LogCapture logs;
  EXPECT_EQ(process::map_category(video(item), mapping), std::nullopt);
  std::vector<std::string> expected = {
      "尝试为 'Some Movie' 进行分类映射", "当前分类映射规则: {'科幻': 9, '电视剧': 2}",
      "尝试匹配分类名称: '喜剧'",         "尝试匹配分类标签: 'a,b'",
      "尝试通过标题匹配: 'Some Movie'",   "无法为 'Some Movie' 映射分类ID",
  };
  std::vector<std::string> messages;
  // Messages of all levels are compared in the order they came, so an added, dropped or moved log
  // line fails the test.
  for (const auto& record : logs.records()) messages.push_back(record.message);
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(logs.records().back().level, Level::kWarning);
}

TEST(CategoryMappingTest, UnmappedWarningNamesTheRecordOrTheBareCategory) {
  process::CategoryMapping mapping = mapping_of(R"({"科幻": 9})");
  // The warning names the title if there is one, then the type name, then the type id, so a bare
  // source category can still be recognised in the log.
  const struct {
    Json item;
    std::string warning;
  } cases[] = {
      {{{"vod_name", "某片"}, {"type_name", "伦理片"}}, "无法为 '某片' 映射分类ID"},
      // A source category as the setup check maps it has no title.
      {{{"type_name", "伦理片"}}, "无法为分类 '伦理片' 映射分类ID"},
      {{{"type_id", 31}}, "无法为分类ID 31 映射分类ID"},
  };
  for (const auto& c : cases) {
    LogCapture logs;
    EXPECT_EQ(process::map_category(video(c.item), mapping), std::nullopt);
    EXPECT_EQ(logs.messages(Level::kWarning), std::vector<std::string>{c.warning}) << c.item.dump();
  }
}

TEST(CategoryMappingTest, EmptyMappingOnlyWarns) {
  LogCapture logs;
  // Not even a field that is not text is looked at.
  EXPECT_EQ(process::map_category(video({{"type_name", 5}}), process::CategoryMapping()),
            std::nullopt);
  // A type_name of 5 makes map_category throw when the mapping has entries. One warning and no
  // exception show that an empty mapping is handled before the record is read and before any step
  // is announced.
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_TRUE(logs.has(Level::kWarning, "分类映射规则为空，无法进行分类映射"));
}

TEST(CategoryMappingTest, FieldsThatAreNotTextFail) {
  process::CategoryMapping mapping = mapping_of(R"({"电影": 1})");
  LogCapture logs;
  // The last two values are not objects at all; the others hold a number, a list or an object
  // where text is expected.
  for (const Json& item :
       {Json{{"type_name", 5}}, Json{{"vod_class", {"电影"}}}, Json{{"vod_name", 5}},
        Json{{"title", {{"a", 1}}}}, Json::array(), Json("电影")}) {
    EXPECT_THROW(process::map_category(video(item), mapping), std::exception) << item.dump();
  }
  // A title of another kind is only read when the title step is reached.
  EXPECT_EQ(process::map_category(video({{"type_name", "电影"}, {"vod_name", 5}}), mapping), 1);
}

TEST(CategoryMappingTest, NamesAreFoundExactlyAndKeepTheirOrder) {
  process::CategoryMapping mapping = testing_support::mapping_of(R"({"电影": 1, "综艺": 0})");
  EXPECT_EQ(mapping.find("电影"), 1);
  // An id of 0 must come back as a value and not look like a missing name.
  EXPECT_EQ(mapping.find("综艺"), 0);
  // find compares names as given, so one trailing space is enough to miss. Normalising happens in
  // the cascade, not in the mapping.
  EXPECT_EQ(mapping.find("电影 "), std::nullopt);
  EXPECT_EQ(process::CategoryMapping().find("电影"), std::nullopt);
  // A name set again keeps its place and takes the new id.
  mapping.set("电视剧", 2);
  mapping.set("电影", 5);
  EXPECT_EQ(mapping.text(), "{'电影': 5, '综艺': 0, '电视剧': 2}");
  EXPECT_EQ(mapping.to_json().dump(), R"({"电影":5,"综艺":0,"电视剧":2})");
  EXPECT_EQ(process::CategoryMapping().text(), "{}");
}

}  // namespace
