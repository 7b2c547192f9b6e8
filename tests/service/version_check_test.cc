#include "service/version_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "service/platform.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_server.h"

namespace {

using common::Level;
using testing_support::FakeClock;
using testing_support::LogCapture;
using testing_support::Reply;
using testing_support::reply;
using testing_support::TestServer;

Reply json_reply(const std::string& body) { return reply(200, body, "application/json"); }

class FindNewerReleaseTest : public ::testing::Test {
 protected:
  TestServer server;
  FakeClock clock;
  net::HttpSession session{net::default_transport(), {}, net::RetryPolicy{}, clock};
  LogCapture logs;

  std::optional<service::Release> check(const Reply& answer) {
    server.serve("/api/update.php", answer);
    return service::find_newer_release(session, server.url("/api/update.php"), "1.0.0");
  }
};

TEST_F(FindNewerReleaseTest, AsksWithThePlatformAndReturnsTheNewerRelease) {
  auto release = check(json_reply(R"({"code": 200, "data": [
      {"version": "1.2", "msg": "a", "url": "http://x/1.2.zip"},
      {"version": "1.10.0", "msg": "修复", "url": "http://x/1.10.zip"},
      {"version": "1.9", "msg": "c", "url": "http://x/1.9.zip"}]})"));
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.10.0");
  EXPECT_EQ(release->url, "http://x/1.10.zip");

  auto requests = server.requests_to("/api/update.php");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/update.php?platform=" + service::platform_name());
  EXPECT_EQ(service::platform_name(), "linux");
  EXPECT_EQ(logs.messages(Level::kInfo),
            (std::vector<std::string>{"正在检查版本更新，当前版本: v1.0.0...",
                                      "获取到最新版本: v1.10.0, 说明: 修复"}));
  EXPECT_TRUE(logs.has(Level::kDebug,
                       "请求更新的URL: " + server.url("/api/update.php") + "?platform=linux"));
}

TEST_F(FindNewerReleaseTest, NoUpdateWhenTheNewestIsNotHigher) {
  for (const char* version : {"1.0", "1.0.0", "0.9.9", "1.0.0.0"}) {
    LogCapture case_logs;
    std::string body =
        std::string(R"({"code": 200, "data": [{"version": ")") + version + R"(", "msg": "m"}]})";
    EXPECT_FALSE(check(json_reply(body))) << version;
    EXPECT_TRUE(case_logs.has(Level::kInfo, "当前已是最新版本 v1.0.0")) << version;
  }
}

TEST_F(FindNewerReleaseTest, EveryBadReplyEndsTheCheckWithItsMessage) {
  const std::string long_text(300, 'x');
  struct Case {
    const char* label;
    Reply reply;
    Level level;
    std::string message;  // the record's beginning
  } cases[] = {
      {"missing endpoint", reply(404, "nope", "text/plain"), Level::kError,
       "检查版本更新失败: 服务器返回状态码 404: "},
      {"server error after retries", reply(503, "busy", "text/plain"), Level::kError,
       "检查版本更新失败: 请求 4 次后放弃: "},
      {"larger than a short answer", json_reply(std::string(net::kReplyBodyLimit + 1, ' ')),
       Level::kError, "检查版本更新失败: 回复内容超过了 1048576 字节的上限"},
      {"not JSON", json_reply("<html>" + long_text), Level::kError, "无法解析版本信息JSON数据"},
      {"not JSON, body shown", json_reply("<html>" + long_text), Level::kDebug,
       "版本检查接口响应内容: <html>" + long_text.substr(0, 194) + "..."},
      {"code not 200", json_reply(R"({"code": 500, "data": [{"version": "9"}]})"), Level::kWarning,
       "版本检查接口返回异常数据: {'code': 500, 'data': [{'version': '9'}]}"},
      {"code as text", json_reply(R"({"code": "200", "data": [{"version": "9"}]})"),
       Level::kWarning, "版本检查接口返回异常数据: {'code': '200'"},
      {"empty data", json_reply(R"({"code": 200, "data": []})"), Level::kWarning,
       "版本检查接口返回异常数据: {'code': 200, 'data': []}"},
      {"no data", json_reply(R"({"code": 200, "msg": "ok"})"), Level::kWarning,
       "版本检查接口返回异常数据: {'code': 200, 'msg': 'ok'}"},
      {"data not an array", json_reply(R"({"code": 200, "data": {"version": "9"}})"),
       Level::kWarning, "版本检查接口返回异常数据: "},
      {"reply not an object", json_reply(R"([{"version": "9"}])"), Level::kError,
       "处理版本信息异常: "},
      {"entry not an object", json_reply(R"({"code": 200, "data": ["9.0"]})"), Level::kError,
       "处理版本信息异常: "},
      {"suffix",
       json_reply(R"({"code": 200, "data": [{"version": "9"}, {"version": "1.2-beta"}]})"),
       Level::kError, "处理版本信息异常: 版本号中的 '2-beta' 不是整数"},
      {"empty version", json_reply(R"({"code": 200, "data": [{"version": ""}]})"), Level::kError,
       "处理版本信息异常: 版本号中的 '' 不是整数"},
      {"number version", json_reply(R"({"code": 200, "data": [{"version": 1.2}]})"), Level::kError,
       "处理版本信息异常: "},
      {"newest without version",
       json_reply(R"({"code": 200, "data": [{"msg": "m"}, {"version": "0"}]})"), Level::kError,
       "处理版本信息异常: 版本号中的 '' 不是整数"},
  };
  for (const auto& c : cases) {
    LogCapture case_logs;
    EXPECT_FALSE(check(c.reply)) << c.label;
    bool found = false;
    for (const auto& message : case_logs.messages(c.level)) {
      found = found || message.rfind(c.message, 0) == 0;
    }
    EXPECT_TRUE(found) << c.label << ": no record beginning with " << c.message;
  }
}

TEST_F(FindNewerReleaseTest, UnreachableServiceIsARequestFailure) {
  std::string url;
  {
    TestServer closed;
    url = closed.url("/api/update.php");
  }
  EXPECT_FALSE(service::find_newer_release(session, url, "1.0.0"));
  EXPECT_TRUE(logs.has_containing(Level::kError, "检查版本更新失败: "));
}

}  // namespace
