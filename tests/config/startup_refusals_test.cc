// What start-up says of a configuration, run and `check` alike, and that it
// says it before any request: the program run against a feed and a receive
// API on 127.0.0.1 that count what they are asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_server.h"
#include "support/text.h"

namespace {

using testing_support::collector_binary;
using testing_support::contains;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TestServer;

class StartupRefusalsTest : public ::testing::Test {
 protected:
  StartupRefusalsTest() {
    server.serve("/feed", testing_support::json_reply(R"({"page": 1, "pagecount": 1,
        "list": [{"vod_name": "影片", "type_name": "电影", "vod_play_url": "正片$http://v/1.m3u8"}]})"));
    // A post without the password is refused, as the check expects.
    server.on("/api.php/receive/vod", [](const testing_support::RecordedRequest& request) {
      return testing_support::json_reply(request.param("pass").empty()
                                             ? R"({"code": 3002, "msg": "密码错误"})"
                                             : R"({"code": 1, "msg": "新加入库，成功ok。"})");
    });
  }

  // The configuration's members before `extra` (with no site or source when
  // `sources` is false).
  std::string config(const std::string& extra, bool sources = true) const {
    std::string text = R"({"api_key": "0123456789abcdef", "check_update": false,
        "show_ad": false, "state_file": "", "category_mapping": {"电影": 1},
        "maccms_url": ")" +
                       server.url("/") + "\"";
    if (sources) text += R"(, "collect_urls": [{"url": ")" + server.url("/feed") + "\"}]";
    return text + (extra.empty() ? "" : ", " + extra) + "}";
  }

  // The run and the check of `content`, each in a directory of its own.
  std::pair<RunResult, RunResult> run_and_check(const std::string& content) {
    TempDir run_dir, check_dir;
    run_dir.write("config.json", content);
    check_dir.write("config.json", content);
    RunResult run = run_program(collector_binary(), {}, run_dir.path());
    RunResult check = run_program(collector_binary(), {"check"}, check_dir.path());
    return {run, check};
  }

  TestServer server;
};

TEST_F(StartupRefusalsTest, RunAndCheckRefuseTheSameBeforeAnyRequest) {
  struct Case {
    std::string what;
    std::string content;
    std::string said;     // in the standard error of both
    int run_status;       // the check's is 1
    std::string problem;  // the check's one problem
  } cases[] = {
      {"threads that is no integer", config(R"("threads": "four")"),
       "ERROR - 程序异常: 'threads' 应为整数，而不是文本 'four'\n", 1,
       "'threads' 应为整数，而不是文本 'four'"},
      {"a default type id that is no integer",
       config(R"("enable_name_mapping": true, "default_type_id": "电影")"),
       "ERROR - 程序异常: 'default_type_id' 应为整数，而不是文本 '电影'\n", 1,
       "'default_type_id' 应为整数，而不是文本 '电影'"},
      {"no source list", config("", false), "ERROR - 未配置采集URL，无法开始采集\n", 0,
       "未配置采集URL，无法开始采集"},
      {"a JSON syntax error", "{\"maccms_url\": \"x\",\n  \"threads\": 4,,\n}",
       "ERROR - 配置文件 config.json 格式不正确，请检查JSON语法 (第 2 行第 16 列)\n", 0,
       "配置文件 config.json 格式不正确，请检查JSON语法 (第 2 行第 16 列)"},
  };
  for (const Case& c : cases) {
    auto [run, check] = run_and_check(c.content);
    EXPECT_TRUE(contains(run.err, c.said)) << c.what << ":\n" << run.err;
    EXPECT_TRUE(contains(check.err, c.said)) << c.what << ":\n" << check.err;
    EXPECT_EQ(run.status, c.run_status) << c.what;
    EXPECT_EQ(check.status, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    // The check's verdict is all it prints.
    EXPECT_EQ(check.out, "需要处理:\n  1. " + c.problem + "\n检查完成: 有 1 处需要处理\n")
        << c.what;
  }
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(StartupRefusalsTest, AMisspeltKeyIsNamedByRunAndCheckAndNothingElseChanges) {
  const std::string warning = "WARNING - 配置问题: 未知的配置项 'thread'，是否为 'threads'?\n";
  auto [run, check] = run_and_check(config(R"("thread": 4)"));
  EXPECT_EQ(run.status, 0);
  // The check counts it: a run would go on without the value meant.
  EXPECT_EQ(check.status, 1) << check.out;
  EXPECT_TRUE(contains(check.out,
                       "\n  1. 未知的配置项 'thread'，是否为 'threads'?\n"
                       "检查完成: 有 1 处需要处理\n"))
      << check.out;
  EXPECT_TRUE(contains(check.err, warning)) << check.err;
  // Said while the configuration is read, before the first page is queued.
  auto said = run.err.find(warning);
  ASSERT_NE(said, std::string::npos) << run.err;
  EXPECT_LT(said, run.err.find("添加采集任务"));
  EXPECT_TRUE(contains(run.err, "启动 3 个工作线程")) << "the default stays";
  EXPECT_EQ(server.requests_to("/api.php/receive/vod").size(), 2u)
      << "the run's post, and the check's probe of the receive API";
}

}  // namespace
