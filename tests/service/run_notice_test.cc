// The notice at the end of a run: its settings, its two shapes, when it is
// sent, and what a notice endpoint that fails does.
#include "service/run_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/fault_transport.h"
#include "support/log_capture.h"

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
