/*
 * Tests the step that gives collected items their type id and appends a configured remark,
 * changing the records in place. The configuration is first read into PreparationRules;
 * process_collected_data then works through the records in order with those rules, the remark and
 * a category mapping. The type id comes from the mapping if that yields a nonzero id and otherwise
 * from the default, and roles get none. The remark goes into the field that belongs to the
 * record's kind. A faulty item ends the run with an exception, leaving earlier items changed and
 * later ones untouched.
 */
#include "process/item_preparation.h"

#include <gtest/gtest.h>

#include <string>

#include "support/category_mappings.h"
#include "support/log_capture.h"
#include "support/records.h"

namespace {

using common::Json;
using common::Level;
using testing_support::LogCapture;
using testing_support::with_records;

// The rules of `config`, read and applied to a list of video items.
void prepare(Json& list, const Json& remark, const Json& config,
             const process::CategoryMapping& mapping) {
  // with_records hands the list over as Records and carries the changes back into it, even when
  // the callback throws; FailureStopsAtTheFaultyItem depends on that.
  with_records(list, process::ContentKind::kVod, [&](process::Records& records) {
    process::process_collected_data(records, remark, process::read_preparation_rules(config),
                                    mapping);
  });
}

TEST(ItemPreparationTest, ReadingTakesTheSwitchAndTheDefault) {
  struct Case {
    // The switch follows truthiness: the text "no" and the list [1] turn the mapping on, 0 and
    // null turn it off. The shown text keeps the configured value for the log, with null as None.
    // The default id drops a fraction and reads digits from text, so 3.9 gives 3 and "12" gives
    // 12, while "abc" and null give 0.
    const char* config;
    bool name_mapping;
    const char* shown;
    std::int64_t default_type_id;
  } cases[] = {
      {R"({})", true, "True", 0},
      {R"({"enable_name_mapping": false, "default_type_id": 12})", false, "False", 12},
      {R"({"enable_name_mapping": "no", "default_type_id": "12"})", true, "no", 12},
      {R"({"enable_name_mapping": 0, "default_type_id": 3.9})", false, "0", 3},
      {R"({"enable_name_mapping": null, "default_type_id": "abc"})", false, "None", 0},
      {R"({"enable_name_mapping": [1], "default_type_id": null})", true, "[1]", 0},
      {R"([])", true, "True", 0},
  };
  for (const auto& c : cases) {
    const auto rules = process::read_preparation_rules(Json::parse(c.config));
    EXPECT_EQ(rules.name_mapping, c.name_mapping) << c.config;
    EXPECT_EQ(rules.name_mapping_shown, c.shown) << c.config;
    EXPECT_EQ(rules.default_type_id, c.default_type_id) << c.config;
  }
}

TEST(ItemPreparationTest, TypeIdFromMappingOrDefault) {
  const process::CategoryMapping mapping =
      testing_support::mapping_of(R"({"动作片": 7, "电影": 0})");
  struct Case {
    // The item's own type_id is overwritten in these cases: 3 becomes the mapped 7, and 8 becomes
    // the default 3. A mapped id of 0 counts as a failure, so 电影 takes the default 5. A record
    // with only a title is not mapped and gets the message for mapping switched off, although the
    // switch is on.
    const char* name;
    Json config;
    Json item;
    std::int64_t type_id;
    std::string debug;
  } cases[] = {
      {"mapped",
       Json::object(),
       {{"type_name", "动作片"}, {"type_id", 3}},
       7,
       "映射分类ID成功: 动作片 -> 7"},
      {"mapped by vod_name alone",
       Json::object(),
       {{"vod_name", "动作片之王"}},
       7,
       "映射分类ID成功:  -> 7"},
      {"no match, default 12",
       {{"default_type_id", 12}},
       {{"type_name", "喜剧"}},
       12,
       "映射分类ID失败，使用默认ID: 12"},
      {"default as text",
       {{"default_type_id", "12"}},
       {{"type_name", "喜剧"}},
       12,
       "映射分类ID失败，使用默认ID: 12"},
      {"default not a number",
       {{"default_type_id", "abc"}},
       {{"type_name", "喜剧"}},
       0,
       "映射分类ID失败，使用默认ID: 0"},
      {"default null",
       {{"default_type_id", nullptr}},
       {{"type_name", "喜剧"}},
       0,
       "映射分类ID失败，使用默认ID: 0"},
      {"default real",
       {{"default_type_id", 3.9}},
       {{"type_name", "喜剧"}, {"type_id", 8}},
       3,
       "映射分类ID失败，使用默认ID: 3"},
      {"mapped id 0 takes the default",
       {{"default_type_id", 5}},
       {{"type_name", "电影"}},
       5,
       "映射分类ID失败，使用默认ID: 5"},
      {"mapping off",
       {{"enable_name_mapping", false}, {"default_type_id", 4}},
       {{"type_name", "动作片"}},
       4,
       "未启用分类映射，使用默认ID: 4"},
      {"only a title",
       {{"default_type_id", 4}},
       {{"title", "动作片"}, {"type_id", 7}},
       4,
       "未启用分类映射，使用默认ID: 4"},
  };
  for (const auto& c : cases) {
    LogCapture logs;
    Json list = Json::array({c.item});
    prepare(list, Json(), c.config, mapping);
    EXPECT_EQ(list[0]["type_id"], c.type_id) << c.name;
    // JSON numbers compare by value, so the check above would also accept 3.0; this one makes sure
    // that the default 3.9 was stored as an integer.
    EXPECT_TRUE(list[0]["type_id"].is_number_integer()) << c.name;
    EXPECT_TRUE(logs.has(Level::kDebug, c.debug)) << c.name;
    // The lookup announces itself with this phrase. Its absence shows that the mapping was not
    // consulted at all, rather than consulted and ignored.
    bool asked = logs.has_containing(Level::kDebug, "进行分类映射");
    EXPECT_EQ(asked, c.debug.find("未启用") == std::string::npos) << c.name;
  }
}

TEST(ItemPreparationTest, RemarkIsAppendedAfterTheItemsOwn) {
  struct Case {
    // The item's own text is vod_remarks, or remark when the first is empty: "" and "HD" give "HD
    // - R" in both fields. vod_remarks is created if needed, but remark is written just where the
    // key exists, even if it holds null. The new text is appended even when the old one contains
    // it, as 资源站A with 资源 shows. An empty or null remark leaves the item alone.
    Json remark;
    Json item;
    Json expected;  // the item's remark fields afterwards
  } cases[] = {
      {"R", Json::object(), {{"vod_remarks", "R"}}},
      {"R", {{"remark", nullptr}}, {{"remark", "R"}, {"vod_remarks", "R"}}},
      {"R", {{"vod_remarks", "更新至10集"}}, {{"vod_remarks", "更新至10集 - R"}}},
      {"R",
       {{"vod_remarks", ""}, {"remark", "HD"}},
       {{"vod_remarks", "HD - R"}, {"remark", "HD - R"}}},
      {"R",
       {{"vod_remarks", "x"}, {"remark", "y"}},
       {{"vod_remarks", "x - R"}, {"remark", "x - R"}}},
      {"资源", {{"vod_remarks", "资源站A"}}, {{"vod_remarks", "资源站A - 资源"}}},
      {"r", {{"vod_remarks", "R"}}, {{"vod_remarks", "R - r"}}},
      {"", {{"vod_remarks", "x"}}, {{"vod_remarks", "x"}}},
      {nullptr, {{"remark", "y"}}, {{"remark", "y"}}},
  };
  // With the mapping off, type_id is set to the default 0. It is erased below so that the
  // comparison covers just the remark fields.
  const Json config = {{"enable_name_mapping", false}};
  LogCapture logs;
  for (const auto& c : cases) {
    Json list = Json::array({c.item});
    prepare(list, c.remark, config, process::CategoryMapping());
    Json item = list[0];
    item.erase("type_id");
    EXPECT_EQ(item, c.expected) << c.remark.dump() << " " << c.item.dump();
  }
}

TEST(ItemPreparationTest, OtherKindsTakeTheRemarkInTheirOwnFieldAndRolesNoTypeId) {
  struct Case {
    // The role's vod_name would map to 21, so its missing type_id is due to the kind and not to a
    // failed lookup. 漫画 has no entry in the mapping, and the manga therefore takes the default 9.
    process::ContentKind kind;
    Json item;
    Json expected;
  } cases[] = {
      {process::ContentKind::kArt,
       {{"art_remarks", "独家"}, {"type_name", "资讯"}},
       {{"art_remarks", "独家 - R"}, {"type_name", "资讯"}, {"type_id", 21}}},
      {process::ContentKind::kManga,
       {{"type_name", "漫画"}},
       {{"type_name", "漫画"}, {"type_id", 9}, {"manga_remarks", "R"}}},
      {process::ContentKind::kRole,
       {{"role_remarks", "女一号"}, {"vod_name", "资讯"}},
       {{"role_remarks", "女一号 - R"}, {"vod_name", "资讯"}}},
  };
  process::CategoryMapping mapping;
  mapping.set("资讯", 21);
  // Positional values: the switch, its text for the log, and the default id.
  const process::PreparationRules rules{true, "True", 9};
  for (const auto& c : cases) {
    Json list = Json::array({c.item});
    with_records(list, c.kind, [&](process::Records& records) {
      process::process_collected_data(records, "R", rules, mapping);
    });
    EXPECT_EQ(list[0], c.expected) << c.item.dump();
  }
}

TEST(ItemPreparationTest, ChangesTheGivenListInPlaceAndLogsProgress) {
  Json list = Json::parse(R"([{"vod_name": "A", "type_name": "动作片"}, {"vod_name": "B"}])");
  LogCapture logs;
  with_records(list, process::ContentKind::kVod, [](process::Records& records) {
    // Held by reference on purpose of the address check: a copy here would have an address of its
    // own and the comparison would fail.
    process::Records& result = process::process_collected_data(
        records, "R", process::PreparationRules{}, testing_support::mapping_of(R"({"动作片": 7})"));
    EXPECT_EQ(&result, &records);
  });
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["vod_name"], "A");
  EXPECT_EQ(list[1]["vod_name"], "B");
  EXPECT_EQ(list[1]["vod_remarks"], "R");
  EXPECT_TRUE(logs.has(Level::kDebug, "开始处理 2 条数据"));
  EXPECT_TRUE(logs.has(Level::kDebug, "分类映射状态: 启用=True, 规则数量=1"));
  EXPECT_TRUE(logs.has(Level::kDebug, "处理数据: 标题=A, 原始分类=动作片"));
  EXPECT_TRUE(logs.has(Level::kDebug, "处理数据: 标题=B, 原始分类="));
  EXPECT_TRUE(logs.has(Level::kInfo, "处理完成 2 条数据"));

  // The list from above is used again. A null remark appends nothing to it, and the point here is
  // that the log shows the configured text "no" although it counts as on.
  for (const auto& [switch_value, shown] :
       {std::pair{Json(false), "False"}, std::pair{Json("no"), "no"}}) {
    LogCapture state_logs;
    prepare(list, Json(), {{"enable_name_mapping", switch_value}}, process::CategoryMapping());
    EXPECT_TRUE(
        state_logs.has(Level::kDebug, std::string("分类映射状态: 启用=") + shown + ", 规则数量=0"));
  }
}

TEST(ItemPreparationTest, EmptyListWarns) {
  LogCapture logs;
  process::Records list;
  process::Records& result =
      process::process_collected_data(list, "R", process::PreparationRules{}, {});
  EXPECT_EQ(&result, &list);
  EXPECT_TRUE(result.empty());
  // One record in total, so an empty list logs neither the start nor the finish line.
  EXPECT_EQ(logs.records().size(), 1u);
  EXPECT_TRUE(logs.has(Level::kWarning, "没有数据需要处理"));
}

TEST(ItemPreparationTest, FailureStopsAtTheFaultyItem) {
  const process::CategoryMapping mapping = testing_support::mapping_of(R"({"电影": 1})");
  struct Case {
    // In the last two cases the title maps to an id without trouble, so the failure can only come
    // from the remark, which has to be text.
    const char* name;
    Json faulty;
  } cases[] = {
      {"not an object", 5},
      {"type_name not text", {{"type_name", {"电影"}}}},
      {"vod_class not text", {{"vod_name", "x"}, {"vod_class", 3}}},
      {"remark a number", {{"vod_name", "电影"}, {"vod_remarks", 12}}},
      {"remark true", {{"vod_name", "电影"}, {"remark", true}}},
  };
  for (const auto& c : cases) {
    LogCapture logs;
    // The faulty item stands between two good ones, which shows both what was finished before it
    // and what was left undone after it.
    Json list = Json::array({{{"vod_name", "电影A"}}, c.faulty, {{"vod_name", "电影B"}}});
    EXPECT_THROW(prepare(list, "R", Json::object(), mapping), std::exception) << c.name;
    EXPECT_EQ(list[0]["type_id"], 1) << c.name;
    EXPECT_EQ(list[0]["vod_remarks"], "R") << c.name;
    // Neither a type_id nor a remark was added, so the run did not go on to this item.
    EXPECT_EQ(list[2], Json({{"vod_name", "电影B"}})) << c.name;
    EXPECT_FALSE(logs.has_containing(Level::kInfo, "处理完成")) << c.name;
  }
}

}  // namespace
