// A whole run of the built program collecting videos, articles, manga and
// roles from the bundled demo site, which keeps each kind's records apart.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <string>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/program_runner.h"

namespace {

using common::Json;
using testing_support::DemoSite;
using testing_support::RunResult;
using testing_support::TempDir;

// The figures of one per-source line ("来源 N: url (kind) | 采集: …").
struct SourceLine {
  std::string kind;
  long collected = -1, inserted = -1, unchanged = -1, failed = -1;
};

SourceLine source_line(const std::string& out, int number) {
  std::smatch match;
  std::regex line("来源 " + std::to_string(number) +
                  ": \\S+?( \\((\\w+)\\))? \\| 页数: \\d+, 采集: (\\d+), 新增: (\\d+), "
                  "更新: \\d+, 无需更新: (\\d+), 过滤: \\d+, 失败: (\\d+)");
  if (!std::regex_search(out, match, line)) return {};
  return {match[2], std::stol(match[3]), std::stol(match[4]), std::stol(match[5]),
          std::stol(match[6])};
}

Json stored(const DemoSite& site, const std::string& kind) {
  httplib::Client client(site.url());
  auto reply = client.Get("/demo/records/" + kind);
  return Json::parse(reply ? reply->body : "null")["records"];
}

class KindsEndToEndTest : public ::testing::Test {
 protected:
  RunResult collect(const DemoSite& site) {
    dir.write("config.json", site.example_config("demo.json"));
    return testing_support::run_collector(dir);
  }
  TempDir dir;
};

TEST_F(KindsEndToEndTest, EachKindIsPostedToItsOwnApiAndCountedPerSource) {
  DemoSite site;
  RunResult first = collect(site);
  ASSERT_EQ(first.status, 0) << first.err;
  // news: 6 articles, one without any category, which is not posted, and
  // one whose post is longer than a small form limit would take.
  // cast: 3 roles, one of a video the site does not have; the other two
  // find the videos that the same run posted before them. The two video
  // feeds share some videos: which of them adds those depends on which is
  // read first (-1: not checked).
  struct Expected {
    int number;
    std::string kind;
    long collected, inserted, failed;
  } firsts[] = {
      {1, "", 10, -1, 0},    {2, "", 5, -1, 0},    {3, "art", 6, 5, 1},
      {4, "manga", 4, 4, 0}, {5, "role", 3, 2, 1},
  };
  for (const auto& expected : firsts) {
    SourceLine line = source_line(first.out, expected.number);
    EXPECT_EQ(line.kind, expected.kind) << expected.number;
    EXPECT_EQ(line.collected, expected.collected) << expected.number;
    if (expected.inserted >= 0) {
      EXPECT_EQ(line.inserted, expected.inserted) << expected.number;
    }
    EXPECT_EQ(line.failed, expected.failed) << expected.number;
  }
  EXPECT_NE(first.err.find("'无分类的短讯' 未导入: 分类名称和分类ID至少填写一项 [来源: 资讯站]"),
            std::string::npos);
  EXPECT_NE(first.out.find("无名船长 未找到相关视频无法关联，跳过。"), std::string::npos);

  EXPECT_EQ(site.records().size(), 11u);
  EXPECT_EQ(stored(site, "art").size(), 5u);
  EXPECT_EQ(stored(site, "role").size(), 2u);
  Json manga = stored(site, "manga");
  ASSERT_EQ(manga.size(), 4u);
  for (const Json& record : manga) {
    EXPECT_FALSE(record.value("manga_play_from", "").empty()) << record.dump();
    EXPECT_FALSE(record.contains("manga_chapter_from")) << record.dump();
  }

  // The same feeds again: every stored record is unchanged.
  RunResult second = collect(site);
  ASSERT_EQ(second.status, 0) << second.err;
  for (const auto& expected : firsts) {
    SourceLine line = source_line(second.out, expected.number);
    EXPECT_EQ(line.inserted, 0) << expected.number;
    if (expected.inserted >= 0) {
      EXPECT_EQ(line.unchanged, expected.inserted) << expected.number;
    }
    EXPECT_EQ(line.failed, expected.failed) << expected.number;
  }
}

}  // namespace
