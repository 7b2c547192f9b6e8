#include <gtest/gtest.h>

#include "report/report.h"
#include "report/report_json.h"

namespace {

TEST(SourceReportTest, UrlsLoseTheirSecrets) {
  struct Case {
    const char* url;
    const char* shown;
  };
  const Case cases[] = {
      {"http://a.example/api.php/provide/vod/?ac=list&pg=2",
       "http://a.example/api.php/provide/vod/?ac=list&pg=2"},
      {"http://user:hunter2@a.example/feed?ac=list", "http://user:***@a.example/feed?ac=list"},
      {"https://a.example/feed?ac=list&api_key=s3cr3t&pg=1",
       "https://a.example/feed?ac=list&api_key=***&pg=1"},
      {"https://a.example/feed?Token=abc#top", "https://a.example/feed?Token=***#top"},
      {"https://a.example/feed?pass=&sign=x&flag", "https://a.example/feed?pass=***&sign=***&flag"},
      {"a.example/feed", "a.example/feed"},
  };
  for (const Case& c : cases) EXPECT_EQ(report::masked_url(c.url), c.shown) << c.url;
}

TEST(SourceReportTest, OneLinePerSourceAndASourceWithoutPagesIsMarked) {
  report::SourceReport good{0, "http://a.example/feed", {}};
  good.figures.pages = 3;
  good.figures.pages_failed = 1;
  good.figures.totals = {10, 7, 4, 2, 1, 2, 1};
  good.figures.seconds = 12.34;
  report::SourceReport dead{2, "http://b.example/feed", {}};
  dead.figures.pages = 1;
  dead.figures.pages_failed = 1;
  report::SourceReport manga{3, "http://c.example/manga", {}, process::ContentKind::kManga};
  manga.figures.pages = 1;
  EXPECT_EQ(report::source_report({good, dead, manga}),
            "------- 来源统计 -------\n"
            "来源 1: http://a.example/feed | 页数: 3, 采集: 10, 新增: 4, 更新: 2, 无需更新: 1, "
            "过滤: 2, 失败: 1, 耗时: 12.3秒\n"
            "来源 3: http://b.example/feed | 页数: 1, 采集: 0, 新增: 0, 更新: 0, 无需更新: 0, "
            "过滤: 0, 失败: 0, 耗时: 0.0秒 【失败: 没有取得任何页面】\n"
            "来源 4: http://c.example/manga (manga) | 页数: 1, 采集: 0, 新增: 0, 更新: 0, "
            "无需更新: 0, 过滤: 0, 失败: 0, 耗时: 0.0秒\n"
            "------------------------\n\n");
}

// A feed that answered every page with an empty list had nothing new: no
// failure, and the line says so after its window.
TEST(SourceReportTest, ASourceThatFoundNothingNewSaysSoAndIsNoFailure) {
  report::SourceReport quiet{0, "http://a.example/feed?ac=videolist", {}};
  quiet.name = "夜间";
  quiet.window = "1";
  quiet.figures.pages = 1;
  quiet.figures.pages_empty = 1;
  quiet.figures.seconds = 0.42;
  report::SourceReport resumed = quiet;
  resumed.index = 1;
  resumed.name = "";
  resumed.window = "";
  resumed.resumed = true;
  resumed.resumed_from = 4;
  // Records on its first pages, then an empty one: records were found.
  report::SourceReport ended_early{2, "http://c.example/feed", {}};
  ended_early.figures.pages = 3;
  ended_early.figures.pages_empty = 1;
  ended_early.figures.totals.collected = 40;
  // An empty page beside a failed one: the failure is what counts.
  report::SourceReport half_failed{3, "http://d.example/feed", {}};
  half_failed.figures.pages = 2;
  half_failed.figures.pages_empty = 1;
  half_failed.figures.pages_failed = 1;
  report::SourceReport never_read{4, "http://e.example/feed", {}};

  EXPECT_EQ(report::source_report({quiet, resumed, ended_early, half_failed}),
            "------- 来源统计 -------\n"
            "来源 1: 夜间 | 页数: 1, 采集: 0, 新增: 0, 更新: 0, 无需更新: 0, 过滤: 0, 失败: 0, "
            "耗时: 0.4秒 | 时间窗口: 1小时 | 无新数据\n"
            "来源 2: http://a.example/feed?ac=videolist | 页数: 1, 采集: 0, 新增: 0, 更新: 0, "
            "无需更新: 0, 过滤: 0, 失败: 0, 耗时: 0.4秒 | 从第 4 页继续 | 无新数据\n"
            "来源 3: http://c.example/feed | 页数: 3, 采集: 40, 新增: 0, 更新: 0, 无需更新: 0, "
            "过滤: 0, 失败: 0, 耗时: 0.0秒\n"
            "来源 4: http://d.example/feed | 页数: 2, 采集: 0, 新增: 0, 更新: 0, 无需更新: 0, "
            "过滤: 0, 失败: 0, 耗时: 0.0秒\n"
            "------------------------\n\n");
  EXPECT_FALSE(report::gave_no_page(quiet.figures));
  EXPECT_FALSE(report::found_nothing_new(never_read.figures));

  report::RunReport run;
  run.sources = {quiet};
  common::Json json = report::report_json(run);
  EXPECT_EQ(json["sources"][0]["no_page"], false);
  EXPECT_EQ(json["sources"][0]["pages"], 1);
}

TEST(SourceReportTest, AResumeSaysWhatItReadAndWhichPagesItGaveUp) {
  report::SourceReport resumed{0, "http://a.example/feed", {}};
  resumed.figures.pages = 4;
  resumed.resumed = true;
  resumed.changed_window = "3";
  resumed.given_up_pages = {3, 8};
  report::SourceReport plain{1, "http://b.example/feed", {}};
  plain.figures.pages = 1;
  EXPECT_EQ(report::source_report({resumed, plain}),
            "------- 来源统计 -------\n"
            "来源 1: http://a.example/feed | 页数: 4, 采集: 0, 新增: 0, 更新: 0, 无需更新: 0, "
            "过滤: 0, 失败: 0, 耗时: 0.0秒 | 重新采集失败的页面 | 中断以来的更新: 3小时 | "
            "放弃第 3, 8 页 (多次失败或超出末页)\n"
            "来源 2: http://b.example/feed | 页数: 1, 采集: 0, 新增: 0, 更新: 0, 无需更新: 0, "
            "过滤: 0, 失败: 0, 耗时: 0.0秒\n"
            "------------------------\n\n");

  report::RunReport run;
  run.sources = {resumed, plain};
  common::Json json = report::report_json(run);
  EXPECT_EQ(json["sources"][0]["changed_hours_window"], "3");
  EXPECT_EQ(json["sources"][0]["given_up_pages"], common::Json::array({3, 8}));
  EXPECT_TRUE(json["sources"][1]["changed_hours_window"].is_null());
  EXPECT_EQ(json["sources"][1]["given_up_pages"], common::Json::array());
}

TEST(SourceReportTest, JsonReportHoldsTotalsSourcesAndNamedFailures) {
  report::RunReport report;
  report.started = 1797496200.4;  // 2026-12-17T08:30:00Z
  report.finished = report.started + 95.04;
  report.totals = {5, 3, 2, 1, 0, 1, 1, 0, 1};
  report::SourceReport source{1, "http://a.example/feed?key=***", {}};
  source.figures.pages = 2;
  source.figures.totals = report.totals;
  report::SourceReport roles{2, "http://a.example/roles", {}, process::ContentKind::kRole};
  report.sources = {source, roles};
  report.failed.kept = {{"甲", 1, "http://a.example/feed?key=k&pg=2", "导入失败"},
                        {"乙", 7, "", "处理异常"}};  // a source not reported
  report.failed.left_out = 4;
  report.failed.unconfirmed = {{"甲", 1, "http://a.example/feed?key=k&pg=2", ""}};

  common::Json json = report::report_json(report);
  EXPECT_EQ(json["schema_version"], report::kReportSchemaVersion);
  EXPECT_EQ(json["started_at"], "2026-12-17T08:30:00Z");
  EXPECT_EQ(json["finished_at"], "2026-12-17T08:31:35Z");
  EXPECT_DOUBLE_EQ(json["duration_seconds"].get<double>(), 95.0);
  EXPECT_EQ(json["totals"],
            common::Json::parse(R"({"collected": 5, "success": 3, "inserted": 2, "updated": 1,
                                    "unchanged": 0, "filtered": 1, "failed": 1,
                                    "resent": 0, "unconfirmed": 1})"));
  ASSERT_EQ(json["sources"].size(), 2u);
  EXPECT_EQ(json["sources"][0]["kind"], "vod");
  EXPECT_EQ(json["sources"][1]["kind"], "role");
  EXPECT_EQ(json["sources"][0]["index"], 2);
  EXPECT_EQ(json["sources"][0]["pages"], 2);
  EXPECT_EQ(json["sources"][0]["no_page"], false);
  EXPECT_EQ(json["sources"][0]["collected"], 5);
  EXPECT_EQ(json["failed_records"][0],
            common::Json::parse(R"({"title": "甲", "source": "http://a.example/feed?key=***",
                                    "page_url": "http://a.example/feed?key=***&pg=2",
                                    "reason": "导入失败"})"));
  EXPECT_TRUE(json["failed_records"][1]["source"].is_null());
  EXPECT_TRUE(json["failed_records"][1]["page_url"].is_null());
  EXPECT_EQ(json["failed_records_left_out"], 4);
  // Unconfirmed records are named for a look-up on the site.
  EXPECT_EQ(json["unconfirmed_records"],
            common::Json::parse(R"([{"title": "甲", "source": "http://a.example/feed?key=***",
                                     "page_url": "http://a.example/feed?key=***&pg=2"}])"));
  EXPECT_EQ(json["sources"][0]["unconfirmed"], 1);
}

}  // namespace
