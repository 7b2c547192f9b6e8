// What a dry run tells about a record: why validation refused it, and what
// its post would carry after the title rules, the category mapping, the
// import's re-mapping and the play-source settings.
#include "cms/dry_run.h"

#include <gtest/gtest.h>

#include <string>

#include "common/json.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"
#include "support/category_mappings.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/records.h"

namespace {

using testing_support::mapping_of;

using common::Json;
using testing_support::judged;
using testing_support::LogCapture;

// 星河奇缘 (喜剧片, vod_class 喜剧片, play source m3u8), captured from a live site.
Json captured_record() {
  return Json::parse(testing_support::read_fixture("provide_videolist_pagesize3.body"))["list"][0];
}

// Takes base by value, so the caller's record stays as it was. Changes overwrite or add keys but
// cannot remove one, which is why the cases blank a field, as in a vod_name of one space, to stand
// for a missing value.
Json with(Json base, const Json& changes) {
  for (const auto& [key, value] : changes.items()) base[key] = value;
  return base;
}

// One refused record: the config and the changes to the captured record, then the title and the
// reason its line must show. The title is the one after the title rules, not the feed's.
struct RefusalCase {
  const char* name;
  Json config;
  Json item_changes;
  std::string title;
  std::string reason;
};

TEST(DryRunTest, RefusalsAreShownWithValidationsReason) {
  // The order of the steps shows in two cases. The title 星河奇缘 holds neither keyword, but the title
  // rule turns it into 星河预告 and then 预告 matches. The play source m3u8 is first renamed to ckm3u8,
  // and that new name is the one missing from the allowed list and shown in the reason.
  const RefusalCase cases[] = {
      {"no title", Json::object(), {{"vod_name", " "}}, "", "缺少标题"},
      {"keyword after the title rules",
       {{"title_replace_rules", {{"奇缘", "预告"}}}, {"filter_keywords", {"花絮", "预告"}}},
       Json::object(),
       "星河预告",
       "含有过滤关键词 '预告'"},
      {"no category",
       Json::object(),
       {{"type_id", 0}, {"type_name", ""}},
       "星河奇缘",
       "缺少分类信息"},
      {"no play links", Json::object(), {{"vod_play_url", " "}}, "星河奇缘", "缺少播放链接"},
      {"filter rule ignores case",
       {{"enable_filter", true}, {"filter_rules", {"", "HD"}}},
       {{"vod_name", "星河奇缘hd"}},
       "星河奇缘hd",
       "匹配过滤规则 'HD'"},
      {"no allowed play group",
       {{"play_from_map", {{"m3u8", "ckm3u8"}}}, {"play_from_allow", {"yun"}}},
       Json::object(),
       "星河奇缘",
       "播放组均不在允许列表中: ckm3u8"},
  };
  LogCapture quiet;
  for (const RefusalCase& c : cases) {
    Json item = with(captured_record(), c.item_changes);
    process::Verdict verdict =
        judged(item, process::ContentKind::kVod, process::read_validation_rules(c.config));
    // Ends the test at a record that passed, because the line compared next is built from the
    // verdict of a refused one.
    ASSERT_FALSE(verdict.passed) << c.name;
    EXPECT_EQ(cms::refusal_line(verdict), "【试运行】《" + c.title + "》 已过滤: " + c.reason)
        << c.name;
  }
  // An array in place of a record must come back as a refused verdict, not as an exception that
  // ends the run.
  Json not_object = Json::array();
  process::Verdict verdict = judged(not_object, process::ContentKind::kVod,
                                    process::read_validation_rules(Json::object()));
  EXPECT_FALSE(verdict.passed);
  // With a start position of 0, rfind can match only at the beginning, so this tests the prefix.
  // The text after it is left open.
  EXPECT_EQ(verdict.reason.rfind("验证数据项异常: ", 0), 0u) << verdict.reason;
}

// One record that passes validation, with the type id, the rule and the play sources its
// description must show.
struct RecordCase {
  const char* name;
  Json config;
  Json item_changes;
  std::int64_t type_id;
  std::string rule;
  std::string play_sources;
};

// The record through validation and preparation, as a run hands it on.
cms::DryRunRecord shown(const Json& config, const Json& item_changes) {
  process::Records records = testing_support::records_of(
      Json::array({with(captured_record(), item_changes)}), process::ContentKind::kVod);
  // Validation and preparation work on the same records[0], so the description below sees what
  // both left there. The check is an EXPECT because a gtest ASSERT cannot be used in a function
  // that returns a value.
  EXPECT_TRUE(process::judge_item(records[0], process::read_validation_rules(config)).passed);
  // The config is const, so this lookup cannot add a missing key: each config passed to shown has
  // to hold category_mapping.
  const process::CategoryMapping mapping = mapping_of(config["category_mapping"].dump());
  process::PreparationRules preparation = process::read_preparation_rules(config);
  process::process_collected_data(records, Json(), preparation, mapping);
  return cms::describe_record(records[0], cms::read_type_id_rules(config), mapping,
                              preparation.name_mapping);
}

TEST(DryRunTest, RecordsShowTheIdTheirPostWouldCarryAndTheRuleThatGaveIt) {
  const Json no_changes = Json::object();
  // The captured record has type name and class 喜剧片 and title 星河奇缘. The key 喜剧片 matches the type
  // name exactly, 喜剧 only as a part of it. With the type name changed to 其他, the class still leads
  // to 喜剧片 and the rule becomes tag. The key 星河 matches through the title. In the last case m3u8
  // becomes dplayer before the allowed list is applied, so dplayer and yun stay and qq is dropped.
  const RecordCase cases[] = {
      {"exact name", {{"category_mapping", {{"喜剧片", 7}}}}, no_changes, 7, "exact name", "m3u8"},
      {"partial name", {{"category_mapping", {{"喜剧", 5}}}}, no_changes, 5, "partial", "m3u8"},
      {"class tag",
       {{"category_mapping", {{"喜剧片", 7}}}},
       {{"type_name", "其他"}},
       7,
       "tag",
       "m3u8"},
      {"title key", {{"category_mapping", {{"星河", 3}}}}, no_changes, 3, "title key", "m3u8"},
      {"keyword group",
       {{"category_mapping", {{"电影", 1}}}},
       {{"vod_name", "星河奇缘大片"}},
       1,
       "keyword group",
       "m3u8"},
      {"nothing maps",
       {{"category_mapping", {{"纪录片", 20}}}, {"default_type_id", 9}},
       no_changes,
       9,
       "none → default",
       "m3u8"},
      // The import's re-mapping puts the default over a partial match.
      {"import re-mapping",
       {{"category_mapping", {{"喜剧", 5}}}, {"enable_name_mapping", true}, {"default_type_id", 2}},
       no_changes,
       2,
       "none → default",
       "m3u8"},
      {"name mapping off",
       {{"category_mapping", {{"喜剧片", 7}}},
        {"enable_name_mapping", false},
        {"default_type_id", 4}},
       no_changes,
       4,
       "none → default",
       "m3u8"},
      {"play sources mapped",
       {{"category_mapping", {{"喜剧片", 7}}},
        {"play_from_map", {{"m3u8", "dplayer"}}},
        {"play_from_allow", {"dplayer", "yun"}}},
       {{"vod_play_from", "m3u8$$$yun$$$qq"}, {"vod_play_url", "a$1$$$b$2$$$c$3"}},
       7,
       "exact name",
       "dplayer, yun"},
  };
  LogCapture quiet;
  for (const RecordCase& c : cases) {
    cms::DryRunRecord record = shown(c.config, c.item_changes);
    // The id and the rule are checked apart because different rules can give the same id: 7 comes
    // from both the exact name and the class tag.
    EXPECT_EQ(record.type_id, c.type_id) << c.name;
    EXPECT_EQ(record.rule, c.rule) << c.name;
    EXPECT_EQ(record.play_sources, c.play_sources) << c.name;
  }
}

TEST(DryRunTest, LinesNameTitleCategoryRuleAndPlaySources) {
  LogCapture quiet;
  // The title rule turns 星河奇缘 into 星河奇遇, and the line shows the new title. The category before the
  // arrow is still the feed's name, and the mapped id follows it.
  cms::DryRunRecord record =
      shown({{"category_mapping", {{"喜剧片", 7}}}, {"title_replace_rules", {{"奇缘", "奇遇"}}}},
            Json::object());
  EXPECT_EQ(cms::dry_run_line(record),
            "【试运行】《星河奇遇》 分类 喜剧片 → 7 (exact name)，播放源: m3u8");

  // Only three members are set, so the line must cope with the rest at their defaults: the empty
  // category name gets a placeholder and the type id prints as 0.
  cms::DryRunRecord bare;
  bare.title = "无名";
  bare.rule = "none → default";
  bare.play_sources = "无";
  EXPECT_EQ(cms::dry_run_line(bare),
            "【试运行】《无名》 分类 （无分类名） → 0 (none → default)，播放源: 无");
  EXPECT_EQ(cms::refusal_line({false, "星河奇缘", "缺少播放链接"}),
            "【试运行】《星河奇缘》 已过滤: 缺少播放链接");
}

TEST(DryRunTest, ARecordTheImportWouldFailThrows) {
  Json config = {{"enable_name_mapping", true}, {"default_type_id", 7}};
  // The record is wrapped in an array, so it is not an object with fields. Describing it must
  // throw rather than show a post that could not be made.
  EXPECT_THROW(cms::describe_record({process::ContentKind::kVod, Json::array({captured_record()})},
                                    cms::read_type_id_rules(config), {}, true),
               common::Failure);
}

TEST(DryRunTest, OtherKindsShowTheirNameAndChaptersAndFailWhereTheSiteWouldRefuse) {
  const cms::TypeIdRules rules = cms::read_type_id_rules(Json::object());
  // The chapter sources take the place of play sources: mhzyk$$$bdyun is split at $$$ and shown as
  // a list. With no mapping and no configured default, the record's own type_id 24 is kept,
  // although the rule reads none → default.
  Json manga = {{"manga_name", "航海王"},
                {"type_id", 24},
                {"type_name", "热血"},
                {"manga_chapter_from", "mhzyk$$$bdyun"}};
  EXPECT_EQ(cms::dry_run_line(
                cms::describe_record({process::ContentKind::kManga, manga}, rules, {}, false)),
            "【试运行】《航海王》 分类 热血 → 24 (none → default)，播放源: mhzyk, bdyun");

  // Name and type id are given, so the missing sex is the only thing left to refuse.
  Json actor = {{"actor_name", "宋雨"}, {"type_id", 26}};
  // Caught by hand because the message matters as well as the type; the failure after the call
  // reports the case where nothing was thrown.
  try {
    cms::describe_record({process::ContentKind::kActor, actor}, rules, {}, false);
    ADD_FAILURE() << "an actor without sex was shown as posted";
  } catch (const common::Failure& failure) {
    EXPECT_EQ(failure.message(), "性别必须");
  }
}

}  // namespace
