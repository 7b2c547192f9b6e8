// The real program with its maker's services on a local server: the version
// check, then the notice block and its 30-step countdown on standard output
// (the test build ticks in hundredths of a second).
#include <gtest/gtest.h>

#include <string>

#include "support/program_runner.h"
#include "support/test_server.h"

namespace {

using testing_support::Reply;
using testing_support::TempDir;
using testing_support::TestServer;

TEST(StartServicesBlackBoxTest, NoticeBlockAndCountdownBeforeTheRun) {
  TestServer maker;
  Reply releases;
  releases.content_type = "application/json";
  releases.body =
      R"({"code":200,"data":[{"version":"1.0","msg":"当前版本","url":"http://x/a.zip"}]})";
  maker.serve("/api/update.php", releases);
  Reply notice;
  notice.content_type = "application/json";
  notice.body =
      R"({"code":200,"msg":"ok","data":[{"msg":"公告","url":"https://notice.example/"}]})";
  maker.serve("/api/", notice);

  TempDir dir;
  dir.write("config.json", R"({"maccms_url": "x", "api_key": "k", "collect_urls": [{}]})");
  auto result =
      testing_support::run_program(std::string(COLLECTOR_BINARY_DIR) + "/tests/collector-loopback",
                                   {}, dir.path(), {"COLLECTOR_TEST_MAKER_BASE=" + maker.url("")});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("INFO - 当前已是最新版本 v1.0.0"), std::string::npos) << result.err;
  auto update_requests = maker.requests_to("/api/update.php");
  ASSERT_EQ(update_requests.size(), 1u);
  EXPECT_EQ(update_requests[0].param("platform"), "linux");
  const std::string block =
      "\n====== 广告信息 ======\n公告: https://notice.example/\n=====================\n\n"
      "广告展示中，将在30秒后开始采集...\n\r倒计时: 30秒 ";
  EXPECT_EQ(result.out.rfind(block, 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\r倒计时: 1秒 \r广告展示完毕，开始采集任务...     \n"),
            std::string::npos);
  EXPECT_NE(result.out.find("------- 采集统计 -------"), std::string::npos);
}

}  // namespace
