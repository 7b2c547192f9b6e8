// A feed with nothing new in its window, as the service runs the program
// (`--fail-on-errors`, a notice on problems): MacCMS's empty answers, JSON
// and XML, finish their sources without a failure, a notice or anything to
// resume, and the next "auto" window follows on from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "support/demo_site.h"
#include "support/feed_fixture.h"
#include "support/files.h"
#include "support/program_runner.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

using common::Json;
using testing_support::contains;
using testing_support::RunResult;

// Starts with a slash, so a folder such as "/json" can be put straight in front of it to choose
// one of the feeds served below.
const char* const kFeedPath = "/api.php/provide/vod/?ac=videolist";

// Counts the places where `end` is followed by a newline. A last line without one is not counted;
// "a | x\nb | x\n" with " | x" gives 2.
int lines_ending(const std::string& text, const std::string& end) {
  int count = 0;
  for (std::size_t at = text.find(end + "\n"); at != std::string::npos;
       at = text.find(end + "\n", at + 1)) {
    ++count;
  }
  return count;
}

// Three servers take part: `feeds` answers with fixed documents, `site` receives the posts and
// `hook` collects the notices. Keeping them apart means that the requests seen on `feeds` are feed
// requests alone.
class QuietWindowTest : public ::testing::Test {
 protected:
  QuietWindowTest() {
    feeds.serve("/json/api.php/provide/vod/", feed_fixture::reply("provide_videolist_h1_empty"));
    feeds.serve("/xml/api.php/provide/vod/", feed_fixture::reply("provide_videolist_xml_h1_empty"));
    // This answer has categories but no list at all, whereas the empty windows above do carry a
    // list with nothing in it. The program has to tell the two apart.
    feeds.serve("/no-list/api.php/provide/vod/",
                testing_support::json_reply(
                    R"(<?xml version="1.0"?><rss><class><ty id="1">电影</ty></class></rss>)"));
    hook.serve("/hook", testing_support::json_reply(R"({"errcode": 0})"));
  }

  // The demo site as the target, the sources on `feeds`, a notice on problems.
  void configure(const std::string& json_folder, const std::string& xml_folder) {
    Json config = Json::parse(site.demo_config());
    // The folder in the path decides which document is served; "&at=xml" is added to the second
    // URL whatever its folder. Both sources use "auto", so their next window depends on the state
    // left by the run before.
    config["collect_urls"] = Json::array(
        {{{"url", feeds.url("/" + json_folder + kFeedPath)}, {"hours", "auto"}, {"name", "夜间"}},
         {{"url", feeds.url("/" + xml_folder + kFeedPath + "&at=xml")}, {"hours", "auto"}}});
    config["check_update"] = false;
    config["show_ad"] = false;
    config["notify"] = {{"url", hook.url("/hook")}, {"on", "problems"}};
    dir.write("config.json", config.dump());
  }
  // Both runs of a test use the same directory: the second finds the first one's state and
  // overwrites its report.
  RunResult collect() {
    return testing_support::run_program(
        testing_support::collector_binary(),
        {"-c", "config.json", "-q", "--fail-on-errors", "--report-json", "report.json"},
        dir.path());
  }
  Json state() const {
    return Json::parse(testing_support::read_file(dir.path("config.state.json")));
  }
  Json report() const { return Json::parse(testing_support::read_file(dir.path("report.json"))); }
  // The targets include the query, in the order of arrival, and add up over all runs of the test.
  std::vector<std::string> feed_targets() const {
    std::vector<std::string> targets;
    for (const auto& request : feeds.requests()) targets.push_back(request.target);
    return targets;
  }

  testing_support::TestServer feeds;
  testing_support::TestServer hook;
  testing_support::DemoSite site;
  testing_support::TempDir dir;
};

TEST_F(QuietWindowTest, AnEmptyWindowFinishesTheSourceWithoutAFailureOrANotice) {
  configure("json", "xml");
  RunResult first = collect();
  // With --fail-on-errors, a source that counted as failed would give status 3 here.
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(contains(first.out, "来源 1: 夜间 | 页数: 1, 采集: 0, ")) << first.out;
  // One such line for each of the two sources, JSON and XML alike.
  EXPECT_EQ(lines_ending(first.out, " | 无新数据"), 2) << first.out;
  EXPECT_FALSE(contains(first.out, "没有取得任何页面")) << first.out;
  EXPECT_FALSE(contains(first.err, "WARNING")) << first.err;
  EXPECT_FALSE(contains(first.err, "ERROR")) << first.err;
  EXPECT_TRUE(contains(first.err, "本页没有数据 (第1页 / 共0页): " +
                                      feeds.url("/xml" + std::string(kFeedPath) + "&at=xml")))
      << first.err;
  EXPECT_TRUE(hook.requests_to("/hook").empty());
  // The documents are kept: a range-for over a member of a temporary would
  // read it after it is gone.
  const Json written = report();
  for (const Json& source : written["sources"]) {
    // An empty page still counts as a page that was read: "pages" is 1 although the feed itself
    // says that it has 0 pages.
    EXPECT_EQ(source["no_page"], false) << source;
    EXPECT_EQ(source["pages"], 1) << source;
  }
  const Json kept = state();
  for (const auto& [url, source] : kept["sources"].items()) {
    EXPECT_FALSE(source["unfinished"]) << url;
    // The recorded start time is what the next "auto" window is counted from. If an empty answer
    // left it null, the second run would read the whole feed.
    EXPECT_TRUE(source["completed_run_started"].is_number()) << url;
    EXPECT_EQ(source["failed_pages"], Json::array()) << url;
  }

  // Nothing to resume, and the next window starts where this run did.
  std::size_t requests_before = feed_targets().size();
  RunResult second = collect();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_FALSE(contains(second.err, "上次运行未完成")) << second.err;
  EXPECT_FALSE(contains(second.err, "没有上次完成采集的记录")) << second.err;
  std::vector<std::string> targets = feed_targets();
  // Exactly one request for each source: a resume would have added requests of its own to these
  // two.
  ASSERT_EQ(targets.size(), requests_before + 2);
  for (std::size_t i = requests_before; i < targets.size(); ++i) {
    EXPECT_TRUE(contains(targets[i], "h=1")) << targets[i];
  }
  EXPECT_TRUE(hook.requests_to("/hook").empty());
}

TEST_F(QuietWindowTest, AReplyWithoutAListStaysAFailure) {
  configure("json", "no-list");
  RunResult run = collect();
  // The second source fails and sets the status for the run, while the first one is still reported
  // as having no new data.
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_TRUE(contains(run.out, " | 无新数据\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "【失败: 没有取得任何页面】")) << run.out;
  EXPECT_TRUE(contains(run.err, "未从响应中提取到有效数据列表")) << run.err;
  EXPECT_EQ(hook.requests_to("/hook").size(), 1u);
  EXPECT_EQ(report()["sources"][1]["no_page"], true);
  // The state is keyed by the full URL, so this has to be put together just as `configure` does
  // it, with "&at=xml" at the end.
  Json failed = state()["sources"][feeds.url("/no-list" + std::string(kFeedPath) + "&at=xml")];
  // Left unfinished, the source can be taken up again with --resume, which the empty windows in
  // the other test do not need.
  EXPECT_TRUE(failed["unfinished"]) << failed;
}

}  // namespace
