// The real program interrupted: at random moments, from the very start of
// `main` on, every time the line "用户中断程序" and status 0, never a death
// by the signal; in the middle of a run with --fail-on-errors, its report,
// JSON report and notice, and status 3.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "common/json.h"
#include "support/program_runner.h"
#include "support/run_config.h"
#include "support/silent_listener.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

// Whether the process blocks SIGINT and SIGTERM yet, which `main` does as
// its first step (the program's loader cannot be helped before that).
bool blocks_interrupts(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    return (mask & wanted) == wanted;
  }
  return false;
}

TEST(InterruptTest, TwentyInterruptsAtRandomMomentsEachEndTheRunWithStatusZero) {
  testing_support::SilentListener feed;
  testing_support::TempDir dir;
  common::Json config = testing_support::run_config("x", "k", {{{"url", feed.url("/feed")}}});
  config["threads"] = 10;
  dir.write("config.json", config.dump());
  std::mt19937 random(20261217);
  for (int round = 0; round < 20; ++round) {
    // The first interrupt lands within 5 ms of `main`, the others anywhere
    // in the first 60 ms of the run.
    int delay_us = std::uniform_int_distribution<int>(0, round == 0 ? 5'000 : 60'000)(random);
    int signal_number = round % 2 == 0 ? SIGINT : SIGTERM;
    testing_support::RunningProgram program(testing_support::collector_binary(), {}, dir.path());
    auto waited = std::chrono::steady_clock::now();
    while (!blocks_interrupts(program.pid()) &&
           std::chrono::steady_clock::now() - waited < std::chrono::seconds(10)) {
      std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    program.send_signal(signal_number);
    EXPECT_EQ(program.wait(), 0) << "round " << round << ", " << delay_us << " µs";
    EXPECT_NE(program.err().find("INFO - 用户中断程序"), std::string::npos)
        << "round " << round << "\n"
        << program.err();
  }
}

// One page of five records, one refused by validation; the site stores the
// first, refuses the second and holds its answer to the third until the
// test ends: the run is stopped while that post is on its way.
TEST(InterruptTest, ASigtermMidRunTellsTheRecordsWithAnOutcomeAndExitsThree) {
  using common::Json;
  using testing_support::contains;
  testing_support::TestServer site;
  const Json play = "正片$http://v.test/1.m3u8";
  Json list = Json::array();
  for (const char* name : {"甲", "", "乙", "丙", "丁"}) {
    list.push_back({{"vod_name", name}, {"type_name", "电影"}, {"vod_play_url", play}});
  }
  site.serve("/feed", testing_support::json_reply(
                          Json{{"code", 1}, {"page", 1}, {"pagecount", 1}, {"list", list}}.dump()));
  site.on("/api.php/receive/vod", [](const testing_support::RecordedRequest& request) {
    std::string name = request.param("vod_name");
    testing_support::Reply reply =
        testing_support::json_reply(name == "甲" ? R"({"code": 1, "msg": "新加入库，成功ok。"})"
                                                 : R"({"code": 3003, "msg": "入库密码错误err"})");
    reply.hold = name == "丙";
    return reply;
  });
  site.serve("/hook", testing_support::json_reply("{}"));
  testing_support::TempDir dir;
  Json config = testing_support::run_config(site.url("/"), "0123456789abcdef",
                                            Json::array({{{"url", site.url("/feed")}}}));
  config.update({{"threads", 1},
                 {"min_request_delay", 0},
                 {"max_request_delay", 0},
                 {"category_mapping", {{"电影", 1}}},
                 {"notify", {{"url", site.url("/hook")}, {"on", "problems"}}}});
  dir.write("config.json", config.dump());

  testing_support::RunningProgram program(testing_support::collector_binary(),
                                          {"--fail-on-errors", "--report-json", "report.json"},
                                          dir.path());
  auto waited = std::chrono::steady_clock::now();
  while (site.requests_to("/api.php/receive/vod").size() < 3 &&
         std::chrono::steady_clock::now() - waited < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(site.requests_to("/api.php/receive/vod").size(), 3u) << program.err();
  program.send_signal(SIGTERM);
  EXPECT_EQ(program.wait(), 3) << program.err();

  EXPECT_TRUE(contains(program.err(), "INFO - 用户中断程序")) << program.err();
  // The held record and the one after it have no outcome: not collected.
  const std::string out = program.out();
  for (const char* line : {"总采集数据: 3 条\n", "成功处理: 1 条\n", "新增: 1 条\n",
                           "被过滤: 1 条\n", "入库失败: 1 条\n"}) {
    EXPECT_TRUE(contains(out, line)) << line << "\n" << out;
  }
  EXPECT_TRUE(contains(out, "来源 1: " + site.url("/feed") + " | 页数: 0, 采集: 3")) << out;
  EXPECT_FALSE(contains(out, "没有取得任何页面")) << out;
  Json report = Json::parse(testing_support::read_file(dir.path("report.json")));
  EXPECT_EQ(report["finished"], false);
  const Json& totals = report["totals"];
  EXPECT_EQ(totals["collected"], 3);
  EXPECT_EQ(
      totals["collected"].get<int>(),
      totals["filtered"].get<int>() + totals["success"].get<int>() + totals["failed"].get<int>());
  EXPECT_EQ(report["sources"][0]["collected"], 3);
  EXPECT_EQ(report["sources"][0]["no_page"], false);
  ASSERT_EQ(report["failed_records"].size(), 1u);
  EXPECT_EQ(report["failed_records"][0]["title"], "乙");
  std::vector<testing_support::RecordedRequest> notices = site.requests_to("/hook");
  ASSERT_EQ(notices.size(), 1u) << program.err();
  Json notice = Json::parse(notices[0].body);
  EXPECT_EQ(notice["finished"], false);
  EXPECT_EQ(notice["totals"], totals);
  EXPECT_EQ(site.requests_to("/api.php/receive/vod").size(), 3u) << "nothing is posted after it";
}

}  // namespace
