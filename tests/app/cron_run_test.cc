// The program run from cron against the demo site, which writes down every
// request it gets: the run lock, resuming a killed run, "since the last run"
// windows, the notice at the end and `--source`.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/json.h"
#include "state/run_lock.h"
#include "support/demo_site.h"
#include "support/files.h"
#include "support/program_runner.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

using common::Json;
using testing_support::collector_binary;
using testing_support::contains;
using testing_support::DemoSite;
using testing_support::read_file;
using testing_support::run_collector;
using testing_support::RunResult;
using testing_support::TempDir;

// A file being replaced by renaming is read whole or not at all.
std::string read_file_or_empty(const std::string& path) {
  // A path that does not exist yet gives an empty string and no test failure, because nothing is
  // checked after the open. The polling loop below relies on that before the first state file is
  // written.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each test gets its own directories and its own demo site. The program runs in `dir`, where the
// configuration, the state file and the reports end up, while the site's request log lives apart
// in `site_dir`.
class CronRunTest : public ::testing::Test {
 protected:
  CronRunTest() : site({"--record-requests", requests_path(), "--generate", "200"}) {}

  // The demo configuration with its sources replaced by `sources`.
  void configure(const Json& sources, const Json& extra = Json::object()) {
    // Writing again replaces config.json but leaves the state file beside it, so a test can run
    // the program twice under different settings and keep what the first run remembered. `extra`
    // is merged at the top level: a key such as "notify" replaces the demo value whole.
    Json config = Json::parse(site.demo_config());
    config["collect_urls"] = sources;
    config.update(extra);
    dir.write("config.json", config.dump());
  }
  Json source(const std::string& feed, const Json& more = Json::object()) const {
    // The URL ends in a query, so a test that adds parameters has to append them with "&". The
    // same string is the key of the source's entry in the state file.
    Json entry = {{"url", site.url() + "/" + feed + "/api.php/provide/vod/?ac=videolist"}};
    entry.update(more);
    return entry;
  }
  std::string requests_path() const { return site_dir.path() + "/requests.txt"; }
  // The feed requests the site got so far, one "GET target" a line.
  std::vector<std::string> feed_requests() const {
    // The log is read anew on each call and keeps growing over the runs of a test. Callers note
    // the size before a run and look at the entries from that index on to see what that run asked
    // for.
    std::vector<std::string> feeds;
    std::istringstream lines(read_file(requests_path()));
    for (std::string line; std::getline(lines, line);) {
      // Posts to the receive API are logged in the same file; matching the feed path leaves them
      // out of the counts.
      if (contains(line, "/provide/vod")) feeds.push_back(line);
    }
    return feeds;
  }
  std::string state_path() const { return dir.path("config.state.json"); }
  Json state() const { return Json::parse(read_file(state_path())); }

  // The order of these members matters: the constructor passes `site` a path inside `site_dir`,
  // which therefore has to be built first. Destruction goes the other way, so the site goes before
  // the directory holding its log.
  TempDir site_dir;
  TempDir dir;
  DemoSite site;
};

TEST_F(CronRunTest, ASecondRunOfTheSameStateFileExitsWhileTheFirstHoldsIt) {
  configure(Json::array({source("site-a")}));
  std::string holder;
  // The test process itself takes the lock, which is why the message expected from the second run
  // carries this process's own PID.
  std::optional<state::RunLock> first =
      state::RunLock::take(state_path(), 0, common::system_clock(), holder);
  ASSERT_TRUE(first);

  RunResult second = run_collector(dir);
  EXPECT_EQ(second.status, 4) << second.err;
  EXPECT_TRUE(contains(second.err, "另一个采集进程正在运行(PID " + std::to_string(::getpid()) +
                                       ")，本次运行退出: config.state.json"))
      << second.err;
  // The refused run left before asking the feed for anything. This has to be checked before the
  // dry run below, which does read feeds.
  EXPECT_TRUE(feed_requests().empty());
  // Neither the check nor a dry run takes the lock.
  EXPECT_EQ(run_collector(dir, {"--dry-run", "-q"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(state_path())) << "a dry run writes no state";

  // Destroying the lock object releases the file, so the next run can take it and complete the
  // source.
  first.reset();
  RunResult after = run_collector(dir, {"-q"});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_FALSE(site.records().empty());
  EXPECT_FALSE(state()["sources"][source("site-a")["url"].get<std::string>()]["unfinished"]);
}

TEST_F(CronRunTest, AKilledRunResumesWithoutFetchingItsDonePagesAgain) {
  // Ten pages of twenty records, one worker, each post a little slow: the
  // run is killed while it is in the middle of the source.
  site.stop();
  DemoSite slow({"--record-requests", requests_path(), "--generate", "200", "--post-delay", "10"});
  Json config = Json::parse(slow.demo_config());
  std::string url = slow.url() + "/load/api.php/provide/vod/?ac=videolist";
  config["collect_urls"] = Json::array({{{"url", url}}});
  config["threads"] = 1;
  dir.write("config.json", config.dump());

  // Started in the background, so that the test can watch the state file while the program works.
  testing_support::RunningProgram first(collector_binary(), {"-c", "config.json", "-q"},
                                        dir.path());
  std::int64_t done = 0;
  // Polls for at most 600 x 50 ms = 30 seconds, and stops once two pages are done, so that there
  // is something to skip on resuming.
  for (int tries = 0; tries < 600 && done < 2; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Json written;
    // Before the first save the text is empty and does not parse; the loop just tries again.
    if (common::try_parse_json(read_file_or_empty(state_path()), written)) {
      done = written["sources"][url].value("done_through_page", 0);
    }
  }
  // SIGKILL cannot be caught, so the program has no chance to save on its way out: what the resume
  // finds is what was written during the run. Waiting for the process makes sure that nothing
  // changes the files any more.
  first.send_signal(SIGKILL);
  first.wait();
  ASSERT_GE(done, 2) << first.err();

  Json left = state()["sources"][url];
  EXPECT_TRUE(left["unfinished"]);
  // More pages may have been finished between the last poll and the kill, so the number is read
  // again from the final state file; the expectations below are all built on it.
  done = left["done_through_page"].get<std::int64_t>();
  // With all ten pages done there would be nothing left to resume, and the checks below would have
  // no meaning.
  ASSERT_LT(done, 10) << "killed after the source was done";
  std::size_t seen_before = feed_requests().size();

  // A dry run only tells of the unfinished source. With two pages done, it says that page 2 was
  // reached and that --resume goes on from page 3.
  RunResult told = run_collector(dir, {"--dry-run", "-q"});
  EXPECT_TRUE(contains(told.err, "已完成到第 " + std::to_string(done) + " 页，使用 --resume 从第 " +
                                     std::to_string(done + 1) + " 页继续"))
      << told.err;
  // The dry run has read feed pages too, so the mark is moved past its requests before the resume
  // starts.
  seen_before = feed_requests().size();

  RunResult resumed = run_collector(dir, {"--resume", "-q", "--report-json", "report.json"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  // Besides the pages not done, the resume reads the records changed since
  // the killed run began: the feed from its first page in an hour window.
  std::vector<std::string> again;
  std::size_t changed = 0;
  std::vector<std::string> requests = feed_requests();
  for (std::size_t i = seen_before; i < requests.size(); ++i) {
    // The window parameter tells the two kinds of request apart: those with it look for changed
    // records, those without it continue the interrupted reading.
    if (contains(requests[i], "h=1")) {
      ++changed;
    } else {
      again.push_back(requests[i]);
    }
  }
  EXPECT_GT(changed, 0u);
  ASSERT_FALSE(again.empty());
  // With two pages done, the first request of the continued reading has to be for page 3.
  EXPECT_TRUE(contains(again.front(), "pg=" + std::to_string(done + 1))) << again.front();
  for (const std::string& request : again) {
    // A request without "pg=" counts as one for the first page, which the loop over page numbers
    // below could not notice.
    EXPECT_TRUE(contains(request, "pg=")) << "the first page again: " << request;
    for (std::int64_t page = 1; page <= done; ++page) {
      // The end of the request is compared, not any part of it: "pg=10" contains "pg=1", so a
      // search would take page 10 for the finished page 1.
      EXPECT_FALSE(request.ends_with("pg=" + std::to_string(page))) << request;
    }
  }
  // Counted over both runs: the total equals the 200 generated records, even though some of them
  // may have been posted before the kill and again after it.
  EXPECT_EQ(slow.records().size(), 200u);
  EXPECT_FALSE(state()["sources"][url]["unfinished"]);
  Json report = Json::parse(read_file(dir.path("report.json")));
  EXPECT_TRUE(report["resumed"]);
  EXPECT_EQ(report["sources"][0]["resumed_from_page"], done + 1);
  // The report gives the window as a string, in the form the feed's "h" parameter takes, while the
  // page number above is a number.
  EXPECT_EQ(report["sources"][0]["changed_hours_window"], "1");
  EXPECT_TRUE(contains(resumed.out,
                       " | 从第 " + std::to_string(done + 1) + " 页继续 | 中断以来的更新: 1小时"))
      << resumed.out;
}

TEST_F(CronRunTest, AnAutoWindowIsAnHourAfterACompletedRunAndNoneBefore) {
  configure(Json::array({source("site-a", {{"hours", "auto"}})}));
  RunResult first = run_collector(dir, {"-q"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(contains(first.err, "没有上次完成采集的记录，完整采集")) << first.err;
  std::size_t first_requests = feed_requests().size();
  ASSERT_GT(first_requests, 0u);
  // Without a completed run there is no time to count from, so "auto" must leave the parameter out
  // and read the whole feed.
  for (const std::string& request : feed_requests())
    EXPECT_FALSE(contains(request, "h=")) << request;

  RunResult second = run_collector(dir, {"-q", "--report-json", "report.json"});
  EXPECT_EQ(second.status, 0) << second.err;
  std::vector<std::string> requests = feed_requests();
  ASSERT_GT(requests.size(), first_requests);
  // Starts at the first request of the second run. The first run began only moments ago, and the
  // window that results is one hour.
  for (std::size_t i = first_requests; i < requests.size(); ++i) {
    EXPECT_TRUE(contains(requests[i], "h=1")) << requests[i];
  }
  Json report = Json::parse(read_file(dir.path("report.json")));
  EXPECT_EQ(report["sources"][0]["hours_window"], "1");
  EXPECT_EQ(report["state_file"], "config.state.json");
}

TEST_F(CronRunTest, APageLimitLeavesTheSourceUnfinishedForAResume) {
  configure(Json::array({source("site-a", {{"hours", "auto"}, {"max_pages", 1}})}));
  RunResult capped = run_collector(dir, {"-q"});
  EXPECT_EQ(capped.status, 0) << capped.err;
  // One request in all: the limit stops the source after its first page, and that is still a
  // success with status 0.
  ASSERT_EQ(feed_requests().size(), 1u);
  EXPECT_TRUE(contains(capped.err, "第 2 页起留待以后使用 --resume 继续")) << capped.err;
  // There is a single source, so its entry is the first one and its URL need not be spelled out.
  Json left = state()["sources"].begin().value();
  EXPECT_TRUE(left["unfinished"]);
  EXPECT_EQ(left["done_through_page"], 1);
  // This field is what separates a capped source from a completed one: while it is null, "auto"
  // has no starting time.
  EXPECT_TRUE(left["completed_run_started"].is_null());

  // Not completed: the next "auto" run has no window to start from, and a
  // resume reads the page after the cap.
  RunResult resumed = run_collector(dir, {"-q", "--resume"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(contains(resumed.err, "没有上次完成采集的记录，完整采集")) << resumed.err;
  std::vector<std::string> requests = feed_requests();
  ASSERT_GE(requests.size(), 2u);
  // Index 0 is the capped run's request, so index 1 is the first one of the resume. It must ask
  // for page 2 and carry no window, or older records on that page would be missed.
  EXPECT_TRUE(contains(requests[1], "pg=2")) << requests[1];
  EXPECT_FALSE(contains(requests[1], "h=")) << requests[1];
  for (std::size_t i = 2; i < requests.size(); ++i) {
    EXPECT_TRUE(contains(requests[i], "h=1")) << "only the changed records: " << requests[i];
  }
}

TEST_F(CronRunTest, TheNoticeCarriesTheTotalsTheConsoleShows) {
  testing_support::TestServer hook;
  hook.serve("/hook", testing_support::json_reply(R"({"errcode": 0})"));
  configure(Json::array({source("site-a"), source("site-b")}),
            {{"notify", {{"url", hook.url("/hook?key=robot-token")}}}});
  RunResult run = run_collector(dir, {"-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<testing_support::RecordedRequest> notices = hook.requests_to("/hook");
  // Two sources but one notice: it is sent for the run as a whole.
  ASSERT_EQ(notices.size(), 1u);
  Json totals = Json::parse(notices[0].body)["totals"];
  EXPECT_GT(totals["collected"].get<int>(), 0);
  // Pairs each console label with its key in the notice. A total of 7 under "inserted", for
  // example, must appear on the console as "新增: 7 条" at the end of a line.
  for (const auto& [label, key] : {std::pair{"总采集数据", "collected"},
                                   {"成功处理", "success"},
                                   {"新增", "inserted"},
                                   {"被过滤", "filtered"},
                                   {"入库失败", "failed"}}) {
    EXPECT_TRUE(contains(run.out, std::string(label) + ": " + totals[key].dump() + " 条\n"))
        << label << "\n"
        << run.out;
  }
  EXPECT_FALSE(contains(run.err, "robot-token")) << run.err;

  // The chat shape, only on problems: a clean run sends nothing.
  configure(Json::array({source("site-a")}),
            {{"notify", {{"url", hook.url("/hook")}, {"format", "chat"}, {"on", "problems"}}}});
  EXPECT_EQ(run_collector(dir, {"-q"}).status, 0);
  // The hook's list covers the whole test, so a count still at one means that the second run added
  // nothing.
  EXPECT_EQ(hook.requests_to("/hook").size(), 1u);
}

// A robot's message starts with the configuration (its file's name, or
// `name`) and the site's host, after a run and after a failed start-up.
TEST_F(CronRunTest, ARobotsNoticeNamesTheConfigurationAndTheSite) {
  testing_support::TestServer hook;
  // One reply serves both formats used here: it reports success under "errcode" as well as under
  // "code".
  hook.serve("/hook", testing_support::json_reply(R"({"errcode":0,"code":0})"));
  std::string host = Json::parse(site.demo_config())["maccms_url"];
  host = host.substr(host.find("://") + 3);
  host = host.substr(0, host.find('/'));
  configure(Json::array({source("site-a")}),
            {{"notify", {{"url", hook.url("/hook")}, {"format", "wecom"}}}});
  RunResult run = run_collector(dir, {"-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(hook.requests_to("/hook").size(), 1u) << run.err;
  std::string markdown = Json::parse(hook.requests_to("/hook")[0].body)["markdown"]["content"];
  EXPECT_TRUE(markdown.starts_with("**config · " + host + "**\n采集 ")) << markdown;
  EXPECT_TRUE(contains(markdown, "\n来源 1: ")) << markdown;

  configure(Json::array({source("site-a")}),
            {{"name", "夜间"},
             {"logging", "loud"},
             {"notify", {{"url", hook.url("/hook")}, {"format", "feishu"}}}});
  run_collector(dir);
  ASSERT_EQ(hook.requests_to("/hook").size(), 2u);
  std::string text = Json::parse(hook.requests_to("/hook")[1].body)["content"]["text"];
  EXPECT_TRUE(text.starts_with("夜间 · " + host + "\n启动失败: ")) << text;
}

// A feed URL's secret-looking query values are masked in every line, as
// in the report, DEBUG lines included.
TEST_F(CronRunTest, AFeedUrlsKeyNeverReachesALogLine) {
  Json entry = source("site-a");
  // Both values contain the word SECRET, so one search below covers the two parameters.
  entry["url"] = entry["url"].get<std::string>() + "&key=feedSECRET9&token=tokSECRET7";
  configure(Json::array({entry}));
  RunResult run = run_collector(dir, {"-q", "-l", "DEBUG", "--report-json", "report.json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "开始采集: ")) << run.err;
  // Shows that the URL was logged in masked form; without this, the search below would also pass
  // if the URL had never been printed.
  EXPECT_TRUE(contains(run.err, "key=***")) << run.err;
  for (const std::string& text : {run.err, run.out, read_file(dir.path("report.json"))}) {
    EXPECT_FALSE(contains(text, "SECRET")) << text;
  }
}

TEST_F(CronRunTest, SourceRunsOnlyTheSourcesItNames) {
  configure(Json::array({source("site-a", {{"name", "甲站"}}), source("site-b")}));
  RunResult run = run_collector(dir, {"-q", "--source", "甲站"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> requests = feed_requests();
  ASSERT_FALSE(requests.empty());
  for (const std::string& request : requests) EXPECT_TRUE(contains(request, "/site-a/")) << request;
  EXPECT_TRUE(contains(run.out, "来源 1: 甲站 | ")) << run.out;
  EXPECT_FALSE(contains(run.out, "来源 2:")) << run.out;

  RunResult unknown = run_collector(dir, {"--source", "乙站"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(contains(unknown.err, "配置问题: --source 没有找到这个采集源: 乙站")) << unknown.err;
  // The unknown name ended the program before any feed was asked, so the count is unchanged.
  EXPECT_EQ(feed_requests().size(), requests.size());
}

}  // namespace

namespace {

TEST_F(CronRunTest, TwoSourcesFileOneCategoryNameUnderTheirOwnIds) {
  // The same category name is given two different ids, so an id leaking from one source into the
  // other would show in the stored records.
  configure(Json::array({source("site-a", {{"category_mapping", {{"剧情片", 11}}}}),
                         source("site-c", {{"category_mapping", {{"剧情片", 16}}}})}));
  RunResult run = run_collector(dir, {"-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> type_ids;
  for (const Json& record : site.records()) {
    type_ids[record["vod_name"].get<std::string>()] = record["type_id"].get<std::string>();
  }
  // A record that never arrived makes the map return an empty string, so a missing title fails
  // here as a wrong id would.
  EXPECT_EQ(type_ids["雾都追凶"], "11");    // site-a
  EXPECT_EQ(type_ids["北岭守夜人"], "16");  // site-c
  EXPECT_EQ(type_ids["雪原快递"], "16");
  // A source's own mapping is laid over the common one and does not replace it: a category it does
  // not mention keeps its common id.
  EXPECT_EQ(type_ids["深蓝纪事"], "20") << "the top-level mapping still applies";
}

}  // namespace

namespace {

TEST_F(CronRunTest, AnInterruptedRunLeavesItsSourcesUnfinishedAndSaysSo) {
  testing_support::TestServer hook;
  hook.serve("/hook", testing_support::json_reply("{}"));
  site.stop();
  DemoSite slow({"--generate", "200", "--post-delay", "50"});
  Json config = Json::parse(slow.demo_config());
  std::string url = slow.url() + "/load/api.php/provide/vod/?ac=videolist";
  config["collect_urls"] = Json::array({{{"url", url}}});
  config["threads"] = 1;
  config["notify"] = {{"url", hook.url("/hook")}, {"on", "problems"}};
  dir.write("config.json", config.dump());

  testing_support::RunningProgram run(collector_binary(), {"-c", "config.json", "-q"}, dir.path());
  // The signal has to wait for this line: only then has the source been started, so that there is
  // something to mark unfinished.
  ASSERT_TRUE(run.wait_for("开始采集: ")) << run.err();
  run.send_signal(SIGTERM);
  // An interrupt is no error by itself: without --fail-on-errors the status stays 0.
  EXPECT_EQ(run.wait(), 0);
  EXPECT_TRUE(contains(run.err(), "INFO - 用户中断程序")) << run.err();
  // Unlike SIGKILL, SIGTERM leaves the program time to save its state and send the notice before
  // it exits.
  EXPECT_TRUE(state()["sources"][url]["unfinished"]);
  std::vector<testing_support::RecordedRequest> notices = hook.requests_to("/hook");
  ASSERT_EQ(notices.size(), 1u) << run.err();
  EXPECT_FALSE(Json::parse(notices[0].body)["finished"]);
}

}  // namespace

namespace {

TEST_F(CronRunTest, AStartUpThatFailsAfterReadingTheConfigurationSendsItsNotice) {
  testing_support::TestServer hook;
  hook.serve("/hook", testing_support::json_reply("{}"));
  configure(Json::array({source("site-a")}),
            {{"logging", "loud"}, {"notify", {{"url", hook.url("/hook")}, {"on", "problems"}}}});
  RunResult run = run_collector(dir);
  EXPECT_TRUE(contains(run.err, "程序执行出错: ")) << run.err;
  std::vector<testing_support::RecordedRequest> notices = hook.requests_to("/hook");
  // The "problems" setting covers a failed start-up too, although no source was ever read.
  ASSERT_EQ(notices.size(), 1u) << run.err;
  Json notice = Json::parse(notices[0].body);
  EXPECT_FALSE(notice["finished"]);
  // The notice names the setting at fault, so its reader can find it without the program's log.
  EXPECT_TRUE(contains(notice["error"].get<std::string>(), "'logging'")) << notice.dump();
  EXPECT_TRUE(feed_requests().empty());
}

}  // namespace
