// `maccms-collector check` run from outside on configurations a run would
// not post as they stand, and on ones it would: the demo site is the target
// and the video sources, an empty MacCMS window is served beside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/feed_fixture.h"
#include "support/program_runner.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

using common::Json;
using testing_support::contains;

// Each case edits a fresh copy of the demo configuration, runs the program on it and compares exit
// status, selected lines and the last line. Status 0 goes with the all-normal verdict, status 1
// with a count of problems.
TEST(CheckVerdictTest, AGoodVerdictOnlyForWhatARunWouldPost) {
  testing_support::DemoSite site;
  // This server has to outlive the loop below, since the case that captures it by reference asks
  // for its addresses only when its change is applied.
  testing_support::TestServer quiet;
  quiet.serve("/json/api.php/provide/vod/", feed_fixture::reply("provide_videolist_h1_empty"));
  quiet.serve("/xml/api.php/provide/vod/", feed_fixture::reply("provide_videolist_xml_h1_empty"));
  const std::string refused = "站点会拒绝它的数据 (分类未绑定，跳过err)";

  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    int status;
    // Lines are looked for one by one, so their order and whatever else is printed between them
    // are left open.
    std::vector<std::string> lines;  // in the output, each a whole line
    std::string verdict;             // the last line
  };
  const std::vector<Case> cases = {
      {"the demo configuration", [](Json&) {}, 0, {}, "检查完成: 全部正常"},
      {"an empty window, JSON and XML",
       [&quiet](Json& config) {
         // The two empty feeds are appended after the demo's own sources. They count as answered,
         // so the verdict stays all normal although they deliver nothing.
         config["collect_urls"].push_back(
             {{"url", quiet.url("/json/api.php/provide/vod/?ac=videolist&h=1")}});
         config["collect_urls"].push_back(
             {{"url", quiet.url("/xml/api.php/provide/vod/?ac=videolist&at=xml&h=1")}});
       },
       0,
       {"  状态: HTTP 200，无新数据 (列表为空)，格式: JSON，条目: 0，页数: 0",
        "  状态: HTTP 200，无新数据 (列表为空)，格式: XML，条目: 0，页数: 0"},
       "检查完成: 全部正常"},
      {"no mapping and default_type_id 0",
       [](Json& config) {
         // Both changes are needed for a refusal: without rules each name falls to the default,
         // and a default of 0 is an id the site does not accept. 国产剧 occurs in both sources and is
         // still one problem, which is why the total is 4.
         config["category_mapping"] = Json::object();
         config["default_type_id"] = 0;
       },
       1,
       {"  1. 来源 1、2: 分类 国产剧 没有映射规则，默认分类ID为0: " + refused +
            "；bind 建议: 13 国产剧 (same name)",
        "  2. 来源 1: 分类 剧情片 没有映射规则，默认分类ID为0: " + refused +
            "；bind 建议: 11 剧情片 (same name)",
        "  3. 来源 1: 分类 日韩剧 没有映射规则，默认分类ID为0: " + refused +
            "；bind 建议: 15 日韩剧 (same name)",
        "  4. 来源 2: 分类 剧情 没有映射规则，默认分类ID为0: " + refused +
            "；bind 建议: 11 剧情片 (similar name)"},
       "检查完成: 有 4 处需要处理"},
      {"default_type_id 1 for unmapped categories",
       [](Json& config) {
         // Only this rule goes, the others stay. 剧情 still matches 剧情片 in part and would get 11,
         // but it is posted under 1, so it is reported beside 国产剧 and the total is 2.
         config["category_mapping"].erase("国产剧");
         config["default_type_id"] = 1;
       },
       1,
       {"  1. 来源 1、2: 分类 国产剧 没有映射规则，会归入默认分类 1 电影 (default_type_id)；bind "
        "建议: 13 国产剧 (same name)",
        // The import's re-mapping files what only a partial name matched
        // under the default.
        "  分类 剧情 → 11 (partial)，实际提交: 1",
        "  2. 来源 2: 分类 剧情 没有映射规则，会归入默认分类 1 电影 (default_type_id)；bind 建议: "
        "11 剧情片 (similar name)"},
       "检查完成: 有 2 处需要处理"},
      {"an id the target does not have",
       [](Json& config) { config["category_mapping"]["日韩剧"] = 99; },
       1,
       {"  1. 来源 1: 分类 日韩剧 映射到 99，目标站的分类列表中没有这个ID"},
       "检查完成: 有 1 处需要处理"},
      {"an unknown key",
       [](Json& config) {
         // One misspelt key sits at the top level and one inside a list element, which shows that
         // nested keys are named with their full path and index.
         config["thread"] = 3;
         config["collect_urls"][0]["remarks"] = "资源站A";
       },
       1,
       {"  1. 未知的配置项 'thread'，是否为 'threads'?",
        "  2. 未知的配置项 'collect_urls[0].remarks'，是否为 'collect_urls[0].remark'?"},
       "检查完成: 有 2 处需要处理"},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    // Parsing the demo text anew for each case keeps one case's edits out of the next.
    Json config = Json::parse(site.demo_config());
    c.change(config);
    dir.write("config.json", config.dump());
    testing_support::RunResult result = testing_support::run_collector(dir, {"check"});
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.out << result.err;
    for (const std::string& line : c.lines) {
      // The line breaks on both sides make this a match of a whole line: a longer line that merely
      // contains the text fails.
      EXPECT_TRUE(contains(result.out, "\n" + line + "\n")) << c.name << ": " << line << "\n"
                                                            << result.out;
    }
    EXPECT_TRUE(result.out.ends_with("\n" + c.verdict + "\n")) << c.name << "\n" << result.out;
  }
  // The demo site is also the posting target, so an empty record list after all the runs shows
  // that check only reads.
  EXPECT_TRUE(site.records().empty());
}

}  // namespace
