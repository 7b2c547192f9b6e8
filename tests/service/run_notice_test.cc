// The notice at the end of a run: its settings, when it is sent, what
// robots on 127.0.0.1 receive, and what an endpoint that fails or refuses
// does.
#include "service/run_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/curl_transport.h"
#include "service/robot_message.h"
#include "service/robot_signature.h"
#include "support/fake_clock.h"
#include "support/fault_transport.h"
#include "support/log_capture.h"
#include "support/test_server.h"

namespace {

using common::Json;
using common::Level;
using service::RunNoticeSettings;
using testing_support::FakeClock;
using testing_support::FaultTransport;
using testing_support::LogCapture;

TEST(RunNoticeSettingsTest, ReadsTheSectionOrSaysWhyNot) {
  struct Case {
    const char* notify;  // JSON of the member; nullptr: no member
    bool usable;
    RunNoticeSettings::Format format;
    RunNoticeSettings::When on;
    const char* warning;  // part of the WARNING; empty: none
  } cases[] = {
      {nullptr, false, {}, {}, ""},
      {R"({"url": "https://hook.example/x?key=1"})", true, RunNoticeSettings::Format::kJson,
       RunNoticeSettings::When::kAlways, ""},
      {R"({"url": "http://h/", "format": "chat", "on": "problems"})", true,
       RunNoticeSettings::Format::kChat, RunNoticeSettings::When::kProblems, ""},
      {R"("https://hook.example/")", false, {}, {}, "'notify' 应为对象"},
      {R"({"url": "ftp://h/"})", false, {}, {}, "'notify.url' 应为 http:// 或 https:// 地址"},
      {R"({"format": "json"})", false, {}, {}, "'notify.url'"},
      {R"({"url": "http://h/", "format": "mail"})", false, {}, {}, "'notify.format'"},
      {R"({"url": "http://h/", "on": "never"})", false, {}, {}, "'notify.on'"},
      {R"({"url": "http://h/", "format": "wecom"})", true, RunNoticeSettings::Format::kWecom,
       RunNoticeSettings::When::kAlways, ""},
      {R"({"url": "http://h/", "format": "dingtalk", "secret": "SEC1"})", true,
       RunNoticeSettings::Format::kDingtalk, RunNoticeSettings::When::kAlways, ""},
      {R"({"url": "http://h/", "format": "feishu", "secret": "s"})", true,
       RunNoticeSettings::Format::kFeishu, RunNoticeSettings::When::kAlways, ""},
      {R"({"url": "http://h/", "format": "telegram", "chat_id": -1001})", true,
       RunNoticeSettings::Format::kTelegram, RunNoticeSettings::When::kAlways, ""},
      {R"({"url": "http://h/", "format": "telegram", "chat_id": "@channel"})", true,
       RunNoticeSettings::Format::kTelegram, RunNoticeSettings::When::kAlways, ""},
      {R"({"url": "http://h/", "format": "telegram"})", false, {}, {}, "'notify.chat_id'"},
      {R"({"url": "http://h/", "format": "telegram", "chat_id": ""})",
       false,
       {},
       {},
       "'notify.chat_id'"},
      {R"({"url": "http://h/", "format": "dingtalk", "secret": 123})",
       false,
       {},
       {},
       "'notify.secret' 应为文本"},
      {R"({"url": "http://h/", "format": "Feishu"})", false, {}, {}, "'notify.format'"},
  };
  for (const Case& c : cases) {
    Json document = Json::object();
    if (c.notify) document["notify"] = Json::parse(c.notify);
    LogCapture logs;
    std::optional<RunNoticeSettings> read = service::read_run_notice_settings(document);
    ASSERT_EQ(read.has_value(), c.usable) << (c.notify ? c.notify : "none");
    if (read) {
      EXPECT_EQ(read->format, c.format) << c.notify;
      EXPECT_EQ(read->on, c.on) << c.notify;
    }
    EXPECT_EQ(logs.has_containing(Level::kWarning, std::string("配置问题: ") + c.warning),
              *c.warning != '\0')
        << (c.notify ? c.notify : "none");
  }
}

// The message's first line names the configuration and the site's host.
TEST(RunNoticeSettingsTest, TheConfigurationIsNamedAndItsSiteIsItsHost) {
  struct Case {
    const char* document;
    const char* name;
    const char* site;
    bool warned;
  } cases[] = {
      {R"({"name": "夜间", "maccms_url": "https://user:pw@cms.example:8443/admin"})", "夜间",
       "cms.example:8443", false},
      {R"({"maccms_url": "cms.example/"})", "sites", "cms.example", false},
      {R"({"name": 7, "maccms_url": "http://cms.example"})", "sites", "cms.example", true},
  };
  for (const Case& c : cases) {
    Json document = Json::parse(c.document);
    document["notify"] = {{"url", "http://h/"}};
    LogCapture logs;
    std::optional<RunNoticeSettings> read = service::read_run_notice_settings(
        document, service::configuration_name("/etc/x/sites.json"));
    ASSERT_TRUE(read) << c.document;
    EXPECT_EQ(read->name, c.name) << c.document;
    EXPECT_EQ(read->site, c.site) << c.document;
    EXPECT_EQ(logs.has_containing(Level::kWarning, "配置问题: 'name' 应为文本"), c.warned);
  }
  EXPECT_EQ(service::configuration_name("config.json"), "config");
  EXPECT_EQ(service::configuration_name("a/b.conf"), "b.conf");
}

// Robots carry their token in the query, the path, the user information
// or after '#': only the scheme and host are ever shown.
TEST(RunNoticeSettingsTest, TheUrlShownIsItsSchemeAndHost) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://qyapi.example/cgi-bin/webhook/send?key=abc-123", "https://qyapi.example"},
      {"https://open.feishu.example/open-apis/bot/v2/hook/0c1d-token",
       "https://open.feishu.example"},
      {"https://api.telegram.example/bot123:AAtoken/sendMessage", "https://api.telegram.example"},
      {"http://user:pass@h:8080/p", "http://h:8080"},
      {"http://h#token", "http://h"},
      {"http://h?a=1", "http://h"},
  };
  for (const Case& c : cases) EXPECT_EQ(service::url_shown(c.url), c.shown) << c.url;
}

class SendRunNoticeTest : public ::testing::Test {
 protected:
  RunNoticeSettings settings{.url = "https://hook.example/send?key=secret-token"};
  service::RunNoticeContent content{Json{{"totals", {{"collected", 3}}}}, "采集: 3\n", false};
  FaultTransport transport;
  FakeClock clock;
  LogCapture logs;
};

TEST_F(SendRunNoticeTest, PostsTheJsonReportOrAChatMessage) {
  service::send_run_notice(settings, content, transport, clock);
  settings.format = RunNoticeSettings::Format::kChat;
  service::send_run_notice(settings, content, transport, clock);
  std::vector<net::Request> sent = transport.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].url, settings.url);
  EXPECT_EQ(Json::parse(sent[0].body), content.report);
  EXPECT_EQ(Json::parse(sent[1].body),
            Json::parse(R"({"msgtype": "text", "text": {"content": "采集: 3\n"}})"));
  EXPECT_LE(sent[0].deadline, 10);
  EXPECT_TRUE(logs.has(Level::kInfo, "运行通知已发送: https://hook.example"));
}

TEST_F(SendRunNoticeTest, OnProblemsOnlyARunWithProblemsIsTold) {
  settings.on = RunNoticeSettings::When::kProblems;
  service::send_run_notice(settings, content, transport, clock);
  EXPECT_TRUE(transport.requests().empty());
  content.problems = true;
  service::send_run_notice(settings, content, transport, clock);
  EXPECT_EQ(transport.requests().size(), 1u);
}

TEST_F(SendRunNoticeTest, TwoRetriesThenAWarningWithoutTheToken) {
  transport.fail(1, net::ErrorKind::kConnect);
  transport.answer(2, 502);
  transport.answer(3, 500);
  service::send_run_notice(settings, content, transport, clock);
  EXPECT_EQ(transport.requests().size(), 3u);
  EXPECT_EQ(clock.sleeps().size(), 2u);
  EXPECT_TRUE(logs.has(Level::kWarning, "运行通知发送失败: https://hook.example: HTTP 500"));

  // A transport failure that quotes the URL does not show the token either.
  FaultTransport quoting;
  for (int nth = 1; nth <= 3; ++nth) {
    net::Response failed;
    failed.error = net::Error{net::ErrorKind::kConnect, "cannot reach " + settings.url, true};
    quoting.fault(nth, failed);
  }
  service::send_run_notice(settings, content, quoting, clock);
  for (const auto& record : logs.records()) {
    EXPECT_EQ(record.message.find("secret-token"), std::string::npos) << record.message;
  }

  // The second attempt succeeds: no warning.
  FaultTransport once;
  once.answer(1, 503);
  LogCapture fresh;
  service::send_run_notice(settings, content, once, clock);
  EXPECT_EQ(once.requests().size(), 2u);
  EXPECT_TRUE(fresh.messages(Level::kWarning).empty());
}

}  // namespace

// Notices to robots on 127.0.0.1: what arrives, and what their replies do.
class LoopbackRobotTest : public ::testing::Test {
 protected:
  RunNoticeSettings robot(RunNoticeSettings::Format format, const std::string& path = "/hook") {
    RunNoticeSettings settings{.url = server.url(path), .format = format};
    settings.chat_id = 42;
    settings.name = "夜间";
    settings.site = "cms.example";
    return settings;
  }
  void send(const RunNoticeSettings& settings) {
    service::send_run_notice(settings, content, transport, clock);
  }
  std::string shown() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

  testing_support::TestServer server;
  net::CurlTransport transport;
  FakeClock clock{1'700'000'000.5};
  service::RunNoticeContent content{Json{{"finished", true}},
                                    "采集: 3\n",
                                    true,
                                    {"夜间 · cms.example", "采集 3 条", "来源 1: 甲"}};
  LogCapture logs;
};

TEST_F(LoopbackRobotTest, EachRobotReceivesItsBodyAndSignature) {
  using testing_support::json_reply;
  struct Case {
    RunNoticeSettings::Format format;
    const char* secret;
    const char* accepted;  // the robot's reply to a notice it took
  } cases[] = {
      {RunNoticeSettings::Format::kChat, "", R"({"errcode":0,"errmsg":"ok"})"},
      {RunNoticeSettings::Format::kWecom, "", R"({"errcode":0,"errmsg":"ok"})"},
      {RunNoticeSettings::Format::kDingtalk, "SECsecret", R"({"errcode":0,"errmsg":"ok"})"},
      {RunNoticeSettings::Format::kFeishu, "s3cret", R"({"code":0,"msg":"success","data":{}})"},
      {RunNoticeSettings::Format::kTelegram, "", R"({"ok":true,"result":{"message_id":1}})"},
  };
  for (const Case& c : cases) {
    testing_support::TestServer robot_server;
    robot_server.serve("/hook", json_reply(c.accepted));
    RunNoticeSettings settings = robot(c.format);
    settings.url = robot_server.url("/hook?access_token=T");
    settings.secret = c.secret;
    LogCapture heard;
    service::send_run_notice(settings, content, transport, clock);
    std::vector<testing_support::RecordedRequest> got = robot_server.requests_to("/hook");
    ASSERT_EQ(got.size(), 1u) << static_cast<int>(c.format);
    EXPECT_EQ(got[0].body, service::robot_post(settings, content, clock.now()).body);
    EXPECT_EQ(got[0].header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(got[0].param("access_token"), "T");
    if (c.format == RunNoticeSettings::Format::kDingtalk) {
      EXPECT_EQ(got[0].param("timestamp"), "1700000000500");
      EXPECT_EQ(got[0].param("sign"), service::dingtalk_sign("SECsecret", 1'700'000'000'500));
    }
    if (c.format == RunNoticeSettings::Format::kFeishu) {
      Json body = Json::parse(got[0].body);
      EXPECT_EQ(body["timestamp"], "1700000000");
      EXPECT_EQ(body["sign"], service::feishu_sign("s3cret", 1'700'000'000));
    }
    EXPECT_TRUE(heard.has(
        Level::kInfo, "运行通知已发送: http://127.0.0.1:" + std::to_string(robot_server.port())));
    EXPECT_TRUE(heard.messages(Level::kWarning).empty());
  }
}

// A refusal comes with 200 (Telegram's with 400): it is a failure, told
// with the robot's message, and not tried again; a 5xx is.
TEST_F(LoopbackRobotTest, ARefusalIsAWarningWithTheRobotsMessage) {
  using testing_support::json_reply;
  using testing_support::reply;
  struct Case {
    RunNoticeSettings::Format format;
    std::vector<testing_support::Reply> replies;
    std::size_t attempts;
    const char* why;  // after "运行通知发送失败: URL: "; empty: sent
  } cases[] = {
      {RunNoticeSettings::Format::kWecom,
       {json_reply(R"({"errcode":40058,"errmsg":"markdown.content exceed max length"})")},
       1,
       "机器人拒绝: errcode 40058: markdown.content exceed max length"},
      {RunNoticeSettings::Format::kChat,
       {json_reply(R"({"errcode":45009,"errmsg":"api freq out of limit"})")},
       1,
       "机器人拒绝: errcode 45009: api freq out of limit"},
      {RunNoticeSettings::Format::kDingtalk,
       {json_reply(R"({"errcode":310000,"errmsg":"keywords not in content"})")},
       1,
       "机器人拒绝: errcode 310000: keywords not in content"},
      {RunNoticeSettings::Format::kFeishu,
       {json_reply(R"({"code":19024,"msg":"Key Words Not Found"})")},
       1,
       "机器人拒绝: code 19024: Key Words Not Found"},
      {RunNoticeSettings::Format::kTelegram,
       {reply(400, R"({"ok":false,"error_code":400,"description":"Bad Request: chat not found"})",
              "application/json")},
       1,
       "HTTP 400, 机器人拒绝: ok: false, 400 Bad Request: chat not found"},
      {RunNoticeSettings::Format::kJson, {reply(404, "no such hook")}, 1, "HTTP 404"},
      {RunNoticeSettings::Format::kWecom,
       {reply(502, "bad gateway"), json_reply(R"({"errcode":0,"errmsg":"ok"})")},
       2,
       ""},
  };
  for (const Case& c : cases) {
    testing_support::TestServer robot_server;
    robot_server.script("/hook", c.replies);
    RunNoticeSettings settings = robot(c.format);
    settings.url = robot_server.url("/hook");
    LogCapture heard;
    service::send_run_notice(settings, content, transport, clock);
    EXPECT_EQ(robot_server.requests().size(), c.attempts) << c.why;
    std::string url = "http://127.0.0.1:" + std::to_string(robot_server.port());
    if (*c.why == '\0') {
      EXPECT_TRUE(heard.has(Level::kInfo, "运行通知已发送: " + url));
      continue;
    }
    EXPECT_TRUE(heard.has(Level::kWarning, "运行通知发送失败: " + url + ": " + c.why))
        << testing::PrintToString(heard.messages(Level::kWarning));
    EXPECT_FALSE(heard.has_containing(Level::kInfo, "运行通知已发送"));
  }
}

// A 307 once re-sent the whole report to another port, three times.
TEST_F(LoopbackRobotTest, ARedirectIsNotFollowed) {
  testing_support::TestServer elsewhere;
  elsewhere.serve("/stolen", testing_support::json_reply(R"({"errcode":0})"));
  testing_support::Reply moved = testing_support::reply(307, "");
  moved.headers = {{"Location", elsewhere.url("/stolen")}};
  server.serve("/hook", moved);
  send(robot(RunNoticeSettings::Format::kJson));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_TRUE(logs.has(Level::kWarning, "运行通知发送失败: " + shown() + ": HTTP 307"));
}

// 飞书 and Telegram keep the token in the path; others put one in the user
// information or after '#'. No line shows any of it, sent or not.
TEST_F(LoopbackRobotTest, OnlyTheSchemeAndHostOfTheUrlAreLogged) {
  server.script("/bot123:TOKEN/sendMessage",
                {testing_support::json_reply(R"({"ok":true})"), testing_support::reply(503, "")});
  RunNoticeSettings settings = robot(RunNoticeSettings::Format::kTelegram);
  settings.url = "http://robot:TOKEN@127.0.0.1:" + std::to_string(server.port()) +
                 "/bot123:TOKEN/sendMessage?token=TOKEN#TOKEN";
  send(settings);  // sent
  send(settings);  // 503 three times
  settings.url = "http://127.0.0.1:1/bot123:TOKEN/sendMessage";
  send(settings);  // nothing listens
  EXPECT_TRUE(logs.has(Level::kInfo, "运行通知已发送: " + shown()));
  EXPECT_TRUE(logs.has(Level::kWarning, "运行通知发送失败: " + shown() + ": HTTP 503"));
  EXPECT_TRUE(logs.has_containing(Level::kWarning, "运行通知发送失败: http://127.0.0.1:1: "));
  for (const auto& record : logs.records()) {
    EXPECT_EQ(record.message.find("TOKEN"), std::string::npos) << record.message;
  }
}
