// `maccms-collector bind` run from outside against the demo site, whose
// feeds name their categories unlike the site that receives the records,
// and against sites whose lists cannot be used.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/program_runner.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

using common::Json;
using testing_support::collector_binary;
using testing_support::contains;
using testing_support::DemoSite;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;

// Each test works in its own directory, which is also where the program is started, so relative
// names such as config.json, its backup and a target list file all resolve there. A test prepares
// the files, runs the program and then reads the same directory back.
class BindCommandTest : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& arguments) {
    return testing_support::run_program(collector_binary(), arguments, dir.path());
  }
  // Rewrites config.json before every run, so whatever an earlier `--write` left there is lost
  // unless the caller passes it in again, as `bind(written(), ...)` does. The argument is read
  // before the file is overwritten, which makes that call work.
  RunResult bind(const Json& config, std::vector<std::string> extra = {}) {
    dir.write("config.json", config.dump(2));
    std::vector<std::string> arguments = {"bind", "-c", "config.json"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run(arguments);
  }
  Json written() const { return Json::parse(read_file(dir.path() + "/config.json")); }

  TempDir dir;
};

// Where each demo record belongs on the receiving site, by the meaning of
// its category on the source it came from (site-b: 剧情 is 剧情片, 科幻 is
// 科幻片; site-a names them as the receiving site does).
const std::map<std::string, std::string> kIntendedCategory = {
    {"山海长歌", "国产剧"},
    {"长安小吏", "国产剧"},
    {"雾都追凶", "剧情片"},
    {"海风与少年", "日韩剧"},
    {"龙门飞甲传", "动作片"},
    {"星际拾荒者", "科幻片"},
    {"C++程序员的100%日常", "喜剧片"},
    {"深蓝纪事", "纪录片"},
    {"欢乐饭堂", "综艺"},
    {"小熊出发吧", "动漫"},
    {"边城旧事", "剧情片"},
};

testing_support::Reply body_reply(std::string body) {
  testing_support::Reply reply;
  reply.body = std::move(body);
  return reply;
}

// Gives name to id for the site that receives the records. The ids become text because the demo
// site's records hold `type_id` as text; comparing them with integers would fail even for the
// right category.
std::map<std::string, std::string> receiving_site_ids() {
  Json classes = Json::parse(
      read_file(std::string(COLLECTOR_SOURCE_DIR) + "/tools/demo-site/data/types.json"));
  std::map<std::string, std::string> ids;
  for (const Json& category : classes) {
    ids[category["type_name"]] = std::to_string(category["type_id"].get<int>());
  }
  return ids;
}

// Follows one configuration through four runs: a proposal, the write, a collection under the
// written mapping, and a second proposal. Each step uses what the one before it left in
// config.json.
TEST_F(BindCommandTest, WrittenMappingFilesEveryDemoRecordWhereItBelongs) {
  DemoSite site;
  Json config = Json::parse(site.demo_config());
  // With the demo's own mapping gone, every category has to be proposed by bind. It also makes
  // `category_mapping` a new member, which the check of the key order further down relies on.
  config.erase("category_mapping");
  // Taken after the erase, so it equals what is on disk before the write and can stand for both
  // the untouched file and the backup.
  const Json original = config;

  // Without --write nothing is written.
  RunResult shown = bind(config);
  EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
  // The leading spaces and the line end belong to the expected text, so nothing may follow the
  // reason in brackets. The lines cover one name for each way of matching: synonym, similar name,
  // parent, same name.
  EXPECT_TRUE(contains(shown.out, "  电视剧 → 2 连续剧 (synonym)\n")) << shown.out;
  EXPECT_TRUE(contains(shown.out, "  动作 → 6 动作片 (similar name)\n")) << shown.out;
  EXPECT_TRUE(contains(shown.out, "  恐怖 → 1 电影 (parent)\n")) << shown.out;
  EXPECT_TRUE(contains(shown.out, "  国产剧 → 13 国产剧 (same name)\n")) << shown.out;
  // site-a's JSON list also holds its articles', manga's and actors' categories.
  EXPECT_TRUE(contains(shown.out, "其他模块的分类 (不用于视频，已略过): 资讯, 影评&花絮"))
      << shown.out;
  // The arrow matters: the name itself does appear in the output, in the list of skipped
  // categories just checked, and only a mapping line for it is forbidden.
  EXPECT_FALSE(contains(shown.out, "  资讯 →")) << shown.out;
  EXPECT_TRUE(contains(shown.out, "未映射 0，冲突 0")) << shown.out;
  EXPECT_EQ(written(), original);

  RunResult wrote = bind(config, {"--write"});
  ASSERT_EQ(wrote.status, 0) << wrote.out << wrote.err;
  EXPECT_TRUE(contains(wrote.out, "已写入 config.json 的 category_mapping")) << wrote.out;
  EXPECT_EQ(Json::parse(read_file(dir.path() + "/config.json.bak")), original);
  Json mapped = written();
  // Every other member stays, in its place; the mapping comes last.
  std::vector<std::string> keys;
  // Key lists are compared rather than objects so that a member that moved is noticed as well as
  // one that was lost. This needs Json to iterate in document order.
  for (const auto& member : mapped.items()) keys.push_back(member.key());
  std::vector<std::string> expected_keys;
  for (const auto& member : original.items()) expected_keys.push_back(member.key());
  expected_keys.push_back("category_mapping");
  EXPECT_EQ(keys, expected_keys);
  EXPECT_EQ(mapped["category_mapping"]["电视剧"], 2);
  EXPECT_EQ(mapped["category_mapping"].count("资讯"), 0u);

  // A run under the written mapping files every record where it belongs.
  RunResult collected = run({"-c", "config.json"});
  ASSERT_EQ(collected.status, 0) << collected.err;
  const auto ids = receiving_site_ids();
  Json records = site.records();
  // The loop below looks only at records that arrived, so this count is what catches a missing
  // one.
  ASSERT_EQ(records.size(), kIntendedCategory.size());
  for (const Json& record : records) {
    const std::string name = record["vod_name"];
    // Stops the test on an unknown title, because `at` in the next check would throw for it.
    ASSERT_TRUE(kIntendedCategory.count(name)) << name;
    // Goes from title to category name to id. 龙门飞甲传, for example, belongs in 动作片, which bind
    // printed above with id 6, so its record must hold "6".
    EXPECT_EQ(record["type_id"], ids.at(kIntendedCategory.at(name))) << name;
  }

  // Asked again, bind keeps everything.
  RunResult again = bind(mapped);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(contains(again.out, "新增 0)，未映射 0，冲突 0")) << again.out;
  EXPECT_TRUE(contains(again.out, "category_mapping 无需更改")) << again.out;
  // A name already in the mapping is reported as kept, even where the matching rules would arrive
  // at the same id again.
  EXPECT_FALSE(contains(again.out, "(same name)")) << again.out;
}

// Existing entries win over the proposals until `--replace` is given, even when a better match
// exists: 电视剧 stays at 4 in the first run and becomes 2 in the second.
TEST_F(BindCommandTest, MappedNamesAreKeptUnlessReplaced) {
  DemoSite site;
  Json config = Json::parse(site.demo_config());
  // Three kinds of entry: an id that the target has under another name, an id written as a string,
  // and an id the target does not list. 电视剧 stands first because its position is checked at the
  // end.
  config["category_mapping"] = {{"电视剧", 4}, {"综艺", "3"}, {"战争", 12}};
  RunResult kept = bind(config, {"--write"});
  EXPECT_EQ(kept.status, 0) << kept.out;
  EXPECT_TRUE(contains(kept.out, "  电视剧 → 4 动漫 (kept)\n")) << kept.out;
  // An id missing from the target's list gets a remark on its line but is neither dropped nor
  // counted as a failure; the status above is still 0.
  EXPECT_TRUE(contains(kept.out, "  战争 → 12 (kept)，目标站的分类列表中没有这个ID\n")) << kept.out;
  EXPECT_EQ(written()["category_mapping"]["电视剧"], 4);
  // Writing the mapping does not turn the string into a number; kept values stay as the user typed
  // them.
  EXPECT_EQ(written()["category_mapping"]["综艺"], "3");

  RunResult replaced = bind(written(), {"--write", "--replace"});
  EXPECT_EQ(replaced.status, 0) << replaced.out;
  EXPECT_TRUE(contains(replaced.out, "  电视剧 → 2 连续剧 (synonym)\n")) << replaced.out;
  Json mapping = written()["category_mapping"];
  EXPECT_EQ(mapping["电视剧"], 2);
  EXPECT_EQ(mapping.begin().key(), "电视剧");  // changed where it stood
}

// Runs the same configuration twice against a site whose list is refused, first without and then
// with a local file in its place.
TEST_F(BindCommandTest, TargetListFromAFileWhenTheSiteFeedIsOff) {
  DemoSite site;
  testing_support::TestServer closed;
  closed.serve("/api.php/provide/vod/", body_reply("closed"));
  Json config = Json::parse(site.demo_config());
  // Only the receiving side moves to the closed server. The sources still point at the demo site,
  // so the failure below can come from the target list alone.
  config["maccms_url"] = closed.url("/");

  RunResult refused = bind(config);
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_TRUE(contains(refused.out, "无法取得目标站的分类列表 (" + closed.url("/") +
                                        "api.php/provide/vod/?ac=list): 站点的采集接口已关闭"))
      << refused.out;
  EXPECT_TRUE(contains(refused.out, "target_categories")) << refused.out;

  // The site's list saved as a file: the entries alone.
  dir.write("site-categories.json",
            read_file(std::string(COLLECTOR_SOURCE_DIR) + "/tools/demo-site/data/types.json"));
  // `maccms_url` still leads to the closed server, so the success below shows that the file takes
  // the place of the site's feed.
  config["target_categories"] = "site-categories.json";
  RunResult from_file = bind(config);
  EXPECT_EQ(from_file.status, 0) << from_file.out << from_file.err;
  EXPECT_TRUE(contains(from_file.out, "目标站分类 (site-categories.json): 14 个")) << from_file.out;
  EXPECT_TRUE(contains(from_file.out, "  电视剧 → 2 连续剧 (synonym)\n")) << from_file.out;
}

TEST_F(BindCommandTest, UnreadableSourceIsSkippedAndUnmappedOnesCounted) {
  DemoSite site;
  testing_support::TestServer odd;
  odd.serve("/broken/api.php/provide/vod/", body_reply("<html>维护中</html>"));
  odd.serve("/extra/api.php/provide/vod/",
            body_reply(R"({"code":1,"list":[{"vod_name":"a","type_name":"伦理片"},
                        {"vod_name":"b","type_name":"伦理片"},{"vod_name":"c","type_name":"电影"}],
                        "class":[{"type_id":1,"type_pid":0,"type_name":"电影"},
                                 {"type_id":9,"type_pid":1,"type_name":"伦理片"}]})"));
  Json config = Json::parse(site.demo_config());
  // The demo configuration brings two sources, so this one is reported as source 3 and the next as
  // source 4.
  config["collect_urls"].push_back({{"url", odd.url("/broken/api.php/provide/vod/?ac=videolist")}});
  config["collect_urls"].push_back({{"url", odd.url("/extra/api.php/provide/vod/?ac=videolist")}});

  RunResult result = bind(config, {"--write"});
  // A skipped source and an unmapped name both occur here. The run ends with 1 but still goes
  // through the other sources and writes its result.
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_TRUE(contains(result.out, "【来源 3】 " + odd.url("/broken/"))) << result.out;
  EXPECT_TRUE(contains(result.out, "无法读取分类列表: 回复既不是JSON也不是XML")) << result.out;
  // The 2 counts the items on the first page with this type name: "a" and "b" have it, "c" does
  // not. The name stays unmapped although its class entry has a `type_pid`.
  EXPECT_TRUE(contains(result.out, "  伦理片 → — (unmapped)，首页 2 条数据\n")) << result.out;
  EXPECT_TRUE(contains(result.out, "未映射 1，冲突 0，跳过的来源 1")) << result.out;
  // What could be mapped is written all the same.
  EXPECT_EQ(written()["category_mapping"]["电视剧"], 2);
  // An unmapped name gets no placeholder entry in the file.
  EXPECT_EQ(written()["category_mapping"].count("伦理片"), 0u);
}

TEST_F(BindCommandTest, CheckSaysWhatBindWouldProposeForUnmappedNames) {
  DemoSite site;
  dir.write("config.json", site.demo_config());
  RunResult checked = run({"check", "-c", "config.json"});
  EXPECT_EQ(checked.status, 0) << checked.out;
  // Keeps only the text from the hints' heading on, so that the checks below cannot match earlier
  // parts of the output. If the heading is absent, `substr` throws and the test fails.
  const std::string hints = checked.out.substr(checked.out.find("按 bind 的规则"));
  EXPECT_TRUE(contains(hints, "  连续剧 → 2 连续剧 (same name)\n")) << checked.out;
  EXPECT_TRUE(contains(hints, "  明星 → 其他模块的分类，不用于视频\n")) << checked.out;
  // Names the mapping maps already get no hint.
  EXPECT_FALSE(contains(hints, "  综艺 →")) << checked.out;

  Json config = Json::parse(site.demo_config());
  config["target_categories"] = "missing.json";
  dir.write("config.json", config.dump());
  checked = run({"check", "-c", "config.json"});
  // The hints are extra help: when the target list cannot be read, the check says why and its
  // status stays 0.
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_TRUE(contains(checked.out,
                       "bind 无法给出建议: 无法取得目标站的分类列表 (missing.json): 无法读取文件"))
      << checked.out;
}

// Status 2 is for a command or configuration that bind cannot start with, unlike the 1 that the
// tests above expect from a run that met problems.
TEST_F(BindCommandTest, BadUseEndsWithStatusTwo) {
  const struct {
    const char* what;
    std::string config;  // empty: no configuration file
    std::vector<std::string> extra;
    const char* said;
  } cases[] = {
      {"unknown option", R"({"maccms_url": "http://127.0.0.1:1/"})", {"--frobnicate"}, ""},
      {"no configuration file", "", {}, "不存在"},
      {"synonyms of the wrong form",
       R"({"maccms_url": "http://127.0.0.1:1/", "category_synonyms": ["a", "b"]})",
       {},
       "category_synonyms"},
      {"target list of the wrong form",
       R"({"target_categories": 5, "collect_urls": [{"url": "http://127.0.0.1:1/"}]})",
       {},
       "target_categories"},
      {"no target at all",
       R"({"collect_urls": [{"url": "http://127.0.0.1:1/"}]})",
       {},
       "maccms_url"},
      {"no source",
       R"({"maccms_url": "http://127.0.0.1:1/", "collect_urls": [{"remark": "x"}]})",
       {},
       "collect_urls"},
  };
  for (const auto& c : cases) {
    // A directory for each case instead of the fixture's: a config.json left by an earlier case
    // would otherwise be found by the case that needs none to exist.
    TempDir own;
    if (!c.config.empty()) own.write("config.json", c.config);
    std::vector<std::string> arguments = {"bind", "-c", "config.json"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    RunResult result = testing_support::run_program(collector_binary(), arguments, own.path());
    EXPECT_EQ(result.status, 2) << c.what << "\n" << result.out << result.err;
    // These messages are expected on the error stream, while the findings in the other tests are
    // read from standard output.
    EXPECT_TRUE(contains(result.err, c.said)) << c.what << "\n" << result.err;
  }
}

}  // namespace
