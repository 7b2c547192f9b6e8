#include "process/play_sources.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "process/item_validation.h"
#include "support/log_capture.h"
#include "support/records.h"

namespace {

using common::Json;
using common::Level;
using testing_support::judged;
using testing_support::LogCapture;
using testing_support::with_record;

// The settings of `config`, read and applied to the item.
process::PlaySourceChange settle(Json& item, const Json& config) {
  return with_record(item, process::ContentKind::kVod, [&config](process::Record& record) {
    return process::apply_play_sources(record, process::read_play_source_rules(config));
  });
}

// Three play groups whose four fields line up, and two download groups.
Json three_groups() {
  return Json::parse(R"({
    "vod_name": "甲", "type_id": 1,
    "vod_play_from": "ckm3u8$$$xigua$$$mp4",
    "vod_play_url": "第1集$http://a/1.m3u8?x=1&y=2$$$第1集$xg://1$$$第1集$http://c/1.mp4",
    "vod_play_server": "s1$$$s2$$$s3",
    "vod_play_note": "n1$$$n2$$$n3",
    "vod_down_from": "ckm3u8$$$xunlei",
    "vod_down_url": "下载$d1$$$下载$d2"
  })");
}

TEST(PlaySourcesTest, MapRenamesEachGroupOfPlayAndDownloadSources) {
  struct Case {
    const char* map;
    const char* play_from;
    const char* down_from;
  } cases[] = {
      {R"({"ckm3u8": "m3u8"})", "m3u8$$$xigua$$$mp4", "m3u8$$$xunlei"},
      {R"({"ckm3u8": "m3u8", "xunlei": "xl", "mp4": "dplayer"})", "m3u8$$$xigua$$$dplayer",
       "m3u8$$$xl"},
      // Whole codes only, exactly; entries that are not texts do nothing.
      {R"({"ck": "m3u8", "CKM3U8": "m3u8", "xigua": 5, "mp4": null})", "ckm3u8$$$xigua$$$mp4",
       "ckm3u8$$$xunlei"},
      {R"(["ckm3u8", "m3u8"])", "ckm3u8$$$xigua$$$mp4", "ckm3u8$$$xunlei"},
      {R"("m3u8")", "ckm3u8$$$xigua$$$mp4", "ckm3u8$$$xunlei"},
  };
  for (const auto& c : cases) {
    Json item = three_groups();
    Json expected = three_groups();
    expected["vod_play_from"] = c.play_from;
    expected["vod_down_from"] = c.down_from;
    auto change = settle(item, {{"play_from_map", Json::parse(c.map)}});
    EXPECT_EQ(item, expected) << c.map;
    EXPECT_TRUE(change.removed.empty()) << c.map;
  }
}

TEST(PlaySourcesTest, AllowListRemovesWholeGroupsKeepingTheFieldsAligned) {
  Json item = three_groups();
  Json config = Json::parse(R"({"play_from_map": {"ckm3u8": "m3u8"},
                                "play_from_allow": ["mp4", "m3u8", 7]})");
  auto change = settle(item, config);
  EXPECT_EQ(change.removed, std::vector<std::string>{"xigua"});
  EXPECT_FALSE(change.no_play_group_left);
  EXPECT_EQ(item["vod_play_from"], "m3u8$$$mp4");
  EXPECT_EQ(item["vod_play_url"], "第1集$http://a/1.m3u8?x=1&y=2$$$第1集$http://c/1.mp4");
  EXPECT_EQ(item["vod_play_server"], "s1$$$s3");
  EXPECT_EQ(item["vod_play_note"], "n1$$$n3");
  // Download groups are renamed but never removed.
  EXPECT_EQ(item["vod_down_from"], "m3u8$$$xunlei");
  EXPECT_EQ(item["vod_down_url"], "下载$d1$$$下载$d2");
}

TEST(PlaySourcesTest, AllowListEdgeCases) {
  struct Case {
    const char* label;
    const char* item;
    const char* allow;
    const char* after;  // the item afterwards
    std::vector<std::string> removed;
    bool none_left;
  } cases[] = {
      {"every group removed",
       R"({"vod_play_from": "a$$$b", "vod_play_url": "1$$$2"})",
       R"(["m3u8"])",
       R"({"vod_play_from": "", "vod_play_url": ""})",
       {"a", "b"},
       true},
      {"all allowed",
       R"({"vod_play_from": "a$$$b", "vod_play_url": "1$$$2"})",
       R"(["b", "a"])",
       R"({"vod_play_from": "a$$$b", "vod_play_url": "1$$$2"})",
       {},
       false},
      {"an empty list allows all",
       R"({"vod_play_from": "a", "vod_play_url": "1"})",
       "[]",
       R"({"vod_play_from": "a", "vod_play_url": "1"})",
       {},
       false},
      // A list in force that holds no text allows no group.
      {"no text in the list",
       R"({"vod_play_from": "a$$$b", "vod_play_url": "1$$$2"})",
       R"([7, null])",
       R"({"vod_play_from": "", "vod_play_url": ""})",
       {"a", "b"},
       true},
      {"not a list",
       R"({"vod_play_from": "a", "vod_play_url": "1"})",
       R"("b")",
       R"({"vod_play_from": "a", "vod_play_url": "1"})",
       {},
       false},
      {"fields shorter than the groups and empty ones",
       R"({"vod_play_from": "a$$$b$$$c", "vod_play_url": "1$$$2", "vod_play_server": "",
           "vod_play_note": "n1"})",
       R"(["c", "b"])",
       R"({"vod_play_from": "b$$$c", "vod_play_url": "2", "vod_play_server": "",
           "vod_play_note": ""})",
       {"a"},
       false},
      {"an empty group code",
       R"({"vod_play_from": "$$$a", "vod_play_url": "0$$$1"})",
       R"(["a"])",
       R"({"vod_play_from": "a", "vod_play_url": "1"})",
       {""},
       false},
      {"no play sources named",
       R"({"vod_play_url": "1"})",
       R"(["a"])",
       R"({"vod_play_url": "1"})",
       {},
       false},
      {"play sources not a text",
       R"({"vod_play_from": 5, "vod_play_url": "1"})",
       R"(["a"])",
       R"({"vod_play_from": 5, "vod_play_url": "1"})",
       {},
       false},
  };
  for (const auto& c : cases) {
    Json item = Json::parse(c.item);
    auto change = settle(item, {{"play_from_allow", Json::parse(c.allow)}});
    EXPECT_EQ(item, Json::parse(c.after)) << c.label;
    EXPECT_EQ(change.removed, c.removed) << c.label;
    EXPECT_EQ(change.no_play_group_left, c.none_left) << c.label;
  }
}

TEST(PlaySourcesTest, ReadingKeepsTheTextEntries) {
  struct Case {
    const char* config;
    std::unordered_map<std::string, std::string> renames;
    std::optional<std::unordered_set<std::string>> allowed;
  } cases[] = {
      {R"({})", {}, std::nullopt},
      {R"({"play_from_map": {"a": "b", "c": 5, "d": null, "": "e"}, "play_from_allow": ["b", 1]})",
       {{"a", "b"}, {"", "e"}},
       std::unordered_set<std::string>{"b"}},
      {R"({"play_from_map": ["a", "b"], "play_from_allow": [false]})",
       {},
       std::unordered_set<std::string>{}},
      {R"({"play_from_map": "a", "play_from_allow": []})", {}, std::nullopt},
      {R"({"play_from_allow": "m3u8"})", {}, std::nullopt},
      {R"({"play_from_allow": {"m3u8": 1}})", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto rules = process::read_play_source_rules(Json::parse(c.config));
    EXPECT_EQ(rules.renames, c.renames) << c.config;
    EXPECT_EQ(rules.allowed, c.allowed) << c.config;
  }
}

TEST(PlaySourcesTest, ValidationFiltersARecordLeftWithoutPlayGroups) {
  const auto rules =
      process::read_validation_rules(Json::parse(R"({"play_from_map": {"ckm3u8": "m3u8"},
                      "play_from_allow": ["m3u8"],
                      "title_replace_rules": {"^\\[预告\\]": ""}})"));
  LogCapture log;
  Json refused = Json::parse(R"({"vod_name": "[预告]乙", "type_id": 1,
                                 "vod_play_from": "xigua$$$yun", "vod_play_url": "1$$$2"})");
  EXPECT_FALSE(judged(refused, process::ContentKind::kVod, rules).passed);
  EXPECT_EQ(log.messages(Level::kWarning),
            std::vector<std::string>{"'乙' 的播放组均不在允许列表中，已过滤: xigua, yun"});

  Json kept = three_groups();
  EXPECT_TRUE(judged(kept, process::ContentKind::kVod, rules).passed);
  EXPECT_EQ(kept["vod_play_from"], "m3u8");
  EXPECT_EQ(kept["vod_play_url"], "第1集$http://a/1.m3u8?x=1&y=2");
  EXPECT_TRUE(log.has(Level::kDebug, "'甲' 移除不在允许列表中的播放组: xigua, mp4"));

  // A record refused by an earlier check is not judged by its play groups.
  Json no_links = Json::parse(R"({"vod_name": "丙", "type_id": 1, "vod_play_from": "xigua"})");
  EXPECT_FALSE(judged(no_links, process::ContentKind::kVod, rules).passed);
  EXPECT_TRUE(log.has(Level::kDebug, "验证失败: 《丙》 缺少播放链接"));
  EXPECT_EQ(log.messages(Level::kWarning).size(), 1u);
}

}  // namespace
