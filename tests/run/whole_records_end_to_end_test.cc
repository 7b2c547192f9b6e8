// Whole records against the bundled demo site, whose receive API drops play
// groups with codes it has no player for, like a MacCMS v10 site: an XML
// source of several pages, every extra field stored, play codes mapped and
// groups outside the allow list removed. The feed is the demo's site-c.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "cms/item_form.h"
#include "common/json.h"
#include "support/demo_site.h"
#include "support/printed_report.h"
#include "support/program_runner.h"
#include "support/run_config.h"

namespace {

using common::Json;
using testing_support::DemoSite;
using testing_support::report_value;
using testing_support::RunResult;
using testing_support::TempDir;

// Records by name.
std::map<std::string, Json> by_name(const Json& records) {
  std::map<std::string, Json> named;
  for (const auto& record : records) named[record.value("vod_name", "")] = record;
  return named;
}

// The feed's records by name, as the demo site serves them.
std::map<std::string, Json> feed_records() {
  std::ifstream file(std::string(COLLECTOR_SOURCE_DIR) + "/tools/demo-site/data/feeds/site-c.json");
  return by_name(Json::parse(file)["list"]);
}

// A feed value as the form writes it and the site stores it.
std::string stored_text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// The play group `index` ("$$$"-separated) of a field of a feed record.
std::string group(const Json& record, const char* field, std::size_t index) {
  std::string text = record[field];
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = text.find("$$$", start) + 3;
  return text.substr(start, text.find("$$$", start) - start);
}

class WholeRecordsTest : public ::testing::Test {
 protected:
  RunResult collect(const std::string& query, Json settings) {
    Json config = testing_support::run_config(
        site.url() + "/", "demo-receive-pass-2024",
        {{{"url", site.url() + "/site-c/api.php/provide/vod/" + query}}});
    config.update({{"category_mapping", {{"国产剧", 13}, {"剧情片", 11}, {"科幻片", 9}}},
                   {"threads", 2},
                   {"min_request_delay", 0},
                   {"max_request_delay", 0}});
    for (const auto& [key, value] : settings.items()) config[key] = value;
    dir.write("config.json", config.dump());
    return testing_support::run_collector(dir);
  }

  const Json kPlaySettings = Json::parse(R"({"play_from_map": {"ckm3u8": "m3u8"},
                                             "play_from_allow": ["m3u8", "mp4"]})");
  DemoSite site;
  TempDir dir;
};

TEST_F(WholeRecordsTest, XmlSourceOfSeveralPagesIsCollectedWhole) {
  RunResult run = collect("?ac=videolist&at=xml", kPlaySettings);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("at=xml&pg=2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("at=xml&pg=3"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("at=xml&pg=4"), std::string::npos) << run.err;
  EXPECT_EQ(report_value(run.out, "总采集数据"), 5);
  EXPECT_EQ(report_value(run.out, "被过滤"), 1);
  EXPECT_EQ(report_value(run.out, "新增"), 4);
  EXPECT_EQ(report_value(run.out, "入库失败"), 0);
  EXPECT_NE(run.err.find("WARNING - '雪原快递' 的播放组均不在允许列表中，已过滤: xigua"),
            std::string::npos);

  auto feed = feed_records();
  auto stored = by_name(site.records());
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored.count("雪原快递"), 0u);
  // The feed's ckm3u8 group arrives as the site's m3u8, its CDATA URLs with
  // their "&" intact; the disallowed xigua group is gone with its URL list.
  const Json& first = stored["云端来信"];
  EXPECT_EQ(first["vod_play_from"], "m3u8");
  EXPECT_EQ(first["vod_play_url"], group(feed["云端来信"], "vod_play_url", 0));
  EXPECT_NE(first["vod_play_url"].get<std::string>().find("?sign=a1&t=1"), std::string::npos);
  EXPECT_EQ(stored["月背回声"]["vod_play_from"], "m3u8$$$mp4");
  EXPECT_EQ(stored["月背回声"]["vod_play_url"], feed["月背回声"]["vod_play_url"]);
  EXPECT_EQ(stored["小城灯火"]["vod_play_from"], "mp4");
  EXPECT_EQ(stored["小城灯火"]["vod_play_url"], group(feed["小城灯火"], "vod_play_url", 0));
  // The XML's <state> is the serial, and <lang> reaches the site.
  EXPECT_EQ(first["vod_serial"], "2");
  EXPECT_EQ(first["vod_lang"], "国语");
  EXPECT_EQ(first.count("vod_state"), 0u);
}

TEST_F(WholeRecordsTest, EveryExtraFieldIsStoredWithTheGroupsAligned) {
  RunResult run = collect("?ac=videolist", kPlaySettings);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(report_value(run.out, "新增"), 4);

  auto feed = feed_records();
  auto stored = by_name(site.records());
  ASSERT_EQ(stored.size(), 4u);
  const std::set<std::string> settled = {"vod_play_server", "vod_play_note", "vod_down_from"};
  for (const auto& [name, record] : stored) {
    for (const auto& field : cms::default_extra_fields()) {
      if (settled.count(field)) continue;
      ASSERT_TRUE(record.contains(field)) << name << " " << field;
      EXPECT_EQ(record[field], stored_text(feed[name][field])) << name << " " << field;
    }
    // The site's own counters and settings are never posted.
    for (const char* site_field : {"vod_hits", "vod_level", "vod_points", "vod_tpl", "vod_up",
                                   "vod_time_add", "vod_copyright", "vod_pwd", "type_id_1"}) {
      EXPECT_EQ(record.count(site_field), 0u) << name << " " << site_field;
    }
    EXPECT_EQ(record["vod_down_from"], "m3u8$$$xunlei") << name;
  }
  EXPECT_EQ(stored["云端来信"]["vod_blurb"], "第1部：C++ 工程师与 100% 的真相");
  EXPECT_EQ(stored["云端来信"]["vod_play_server"], "no");
  EXPECT_EQ(stored["云端来信"]["vod_play_note"], "ckm3u8线路");
  EXPECT_EQ(stored["小城灯火"]["vod_play_note"], "mp4线路");
  EXPECT_EQ(stored["月背回声"]["vod_play_note"], "ckm3u8线路$$$mp4线路");
}

TEST_F(WholeRecordsTest, WithoutTheSettingsTheSiteDropsUnknownCodesSilently) {
  RunResult run = collect("?ac=videolist", Json::parse(R"({"extra_fields": []})"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(report_value(run.out, "新增"), 5);
  auto stored = by_name(site.records());
  ASSERT_EQ(stored.size(), 5u);
  // Reported as stored, yet without the groups the site has no player for.
  EXPECT_EQ(stored["北岭守夜人"]["vod_play_from"], "");
  EXPECT_EQ(stored["云端来信"]["vod_play_from"], "");
  EXPECT_EQ(stored["月背回声"]["vod_play_from"], "mp4");
  // [] sends the 23 fields only.
  EXPECT_EQ(stored["云端来信"].count("vod_lang"), 0u);
  EXPECT_EQ(stored["云端来信"].count("vod_down_url"), 0u);
}

}  // namespace
