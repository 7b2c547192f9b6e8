// What each robot is sent: its body, its signature, the cut at its limit,
// and how its reply tells a refusal.
#include "service/robot_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/json.h"

namespace {

using common::Json;
using Format = service::RunNoticeSettings::Format;

constexpr double kNow = 1'700'000'000.25;
constexpr const char* kSecret = "SEC0123456789abcdef";
// HMAC-SHA256 as the robots' documentation computes it, for kSecret at kNow.
constexpr const char* kDingtalkSign = "Hvsw0kMXBqXg7BXk9OFlsZbk%2BHN2BDnr95k5nf%2BO1js%3D";
constexpr const char* kFeishuSign = "PiO7POLlSx/DM2qf8Dy/XCWeJK3exVnevp5G99LEN2M=";

service::RunNoticeContent content_of(std::vector<std::string> message) {
  return {Json{{"totals", {{"collected", 3}}}}, "采集: 3\n", false, std::move(message)};
}

TEST(RobotPostTest, EachFormatHasItsRobotsBodyAndSignature) {
  const service::RunNoticeContent content =
      content_of({"每日 · a.example", "采集 3 条", "来源 1: 甲<b>&"});
  struct Case {
    Format format;
    const char* secret;
    std::string url;  // the URL posted to
    std::string body;
  } cases[] = {
      {Format::kJson, "", "https://robot.test/hook?key=K",
       "{\n    \"totals\": {\n        \"collected\": 3\n    }\n}"},
      {Format::kChat, "", "https://robot.test/hook?key=K",
       R"({"msgtype":"text","text":{"content":"采集: 3\n"}})"},
      {Format::kWecom, "", "https://robot.test/hook?key=K",
       R"({"msgtype":"markdown","markdown":{"content":"**每日 · a.example**\n采集 3 条\n来源 1: 甲<b>&"}})"},
      {Format::kDingtalk, "", "https://robot.test/hook?key=K",
       R"({"msgtype":"markdown","markdown":{"title":"每日 · a.example","text":"#### 每日 · a.example\n\n采集 3 条\n\n来源 1: 甲<b>&"}})"},
      {Format::kDingtalk, kSecret,
       std::string("https://robot.test/hook?key=K&timestamp=1700000000250&sign=") + kDingtalkSign,
       R"({"msgtype":"markdown","markdown":{"title":"每日 · a.example","text":"#### 每日 · a.example\n\n采集 3 条\n\n来源 1: 甲<b>&"}})"},
      {Format::kFeishu, "", "https://robot.test/hook?key=K",
       R"({"msg_type":"text","content":{"text":"每日 · a.example\n采集 3 条\n来源 1: 甲<b>&"}})"},
      {Format::kFeishu, kSecret, "https://robot.test/hook?key=K",
       std::string(R"({"msg_type":"text","timestamp":"1700000000","sign":")") + kFeishuSign +
           R"(","content":{"text":"每日 · a.example\n采集 3 条\n来源 1: 甲<b>&"}})"},
      {Format::kTelegram, "", "https://robot.test/hook?key=K",
       R"({"chat_id":-100123,"text":"<b>每日 · a.example</b>\n采集 3 条\n来源 1: 甲&lt;b&gt;&amp;","parse_mode":"HTML"})"},
  };
  for (const Case& c : cases) {
    service::RunNoticeSettings settings{.url = "https://robot.test/hook?key=K", .format = c.format};
    settings.secret = c.secret;
    settings.chat_id = -100123;
    service::RobotPost post = service::robot_post(settings, content, kNow);
    EXPECT_EQ(post.body, c.body) << static_cast<int>(c.format);
    EXPECT_EQ(post.url, c.url) << static_cast<int>(c.format);
  }
}

// Each robot's limit, measured as the robot measures it: the text (or for
// 飞书 the whole body) of a message one line too long for it is cut after
// the last line that fits, and says how many lines were left out.
TEST(RobotPostTest, AMessageOverTheRobotsLimitIsCutAtALine) {
  std::vector<std::string> message = {"每日 · a.example", "采集 3 条"};
  for (int i = 1; i <= 400; ++i) {
    message.push_back("来源 " + std::to_string(i) + ": 资源站" + std::string(30, 'x'));
  }
  struct Case {
    Format format;
    std::size_t limit;
    std::function<std::string(const Json&)> text;                             // the text as sent
    std::function<std::size_t(const std::string&, const std::string&)> size;  // (text, body)
  } cases[] = {
      {Format::kWecom, 4096, [](const Json& b) { return b["markdown"]["content"]; },
       [](const std::string& t, const std::string&) { return t.size(); }},
      {Format::kDingtalk, 20000, [](const Json& b) { return b["markdown"]["text"]; },
       [](const std::string& t, const std::string&) { return t.size(); }},
      {Format::kFeishu, 20 * 1024, [](const Json& b) { return b["content"]["text"]; },
       [](const std::string&, const std::string& body) { return body.size(); }},
      // Every character here is one UTF-16 unit but the CJK ones are three
      // bytes: characters, not bytes, are counted.
      {Format::kTelegram, 4096, [](const Json& b) { return b["text"]; },
       [](const std::string& t, const std::string&) {
         std::size_t characters = 0;
         for (unsigned char c : t) characters += (c & 0xC0) != 0x80;
         return characters - std::string("<b></b>").size();
       }},
  };
  for (const Case& c : cases) {
    service::RunNoticeSettings settings{.url = "https://robot.test/", .format = c.format};
    settings.chat_id = 1;
    service::RobotPost post = service::robot_post(settings, content_of(message), kNow);
    const std::string text = c.text(Json::parse(post.body));
    EXPECT_LE(c.size(text, post.body), c.limit) << static_cast<int>(c.format);
    const std::string separator = c.format == Format::kDingtalk ? "\n\n" : "\n";
    const auto note_at = text.rfind(separator + "…(其余 ");
    ASSERT_NE(note_at, std::string::npos) << text;
    // The lines kept are the message's first ones, whole.
    std::vector<std::string> kept;
    for (std::size_t start = 0; start < note_at;) {
      std::size_t end = std::min(text.find(separator, start), note_at);
      kept.push_back(text.substr(start, end - start));
      start = end + separator.size();
    }
    ASSERT_GT(kept.size(), 2u);
    for (std::size_t i = 2; i < kept.size(); ++i) EXPECT_EQ(kept[i], message[i]);
    EXPECT_EQ(text.substr(note_at + separator.size()),
              "…(其余 " + std::to_string(message.size() - kept.size()) + " 行见报告文件)");
    // One more line would not have fitted.
    std::string longer = text.substr(0, note_at) + separator + message[kept.size()] + separator +
                         "…(其余 " + std::to_string(message.size() - kept.size() - 1) +
                         " 行见报告文件)";
    std::string longer_body = post.body;
    longer_body.replace(longer_body.find(Json(text).dump(-1, ' ', false)),
                        Json(text).dump(-1, ' ', false).size(), Json(longer).dump(-1, ' ', false));
    EXPECT_GT(c.size(longer, longer_body), c.limit) << static_cast<int>(c.format);
  }
}

// The text body is today's report as printed while it fits 企业微信's 2,048
// bytes; a longer one (13 sources come to 2,147 bytes) is cut.
TEST(RobotPostTest, TheChatTextIsTheReportWithinTwoKilobytes) {
  service::RunNoticeSettings settings{.url = "https://robot.test/", .format = Format::kChat};
  std::string fits = "\n------- 采集统计 -------\n" + std::string(2000, 'a') + "\n\n";
  service::RunNoticeContent content = content_of({});
  content.lines = fits;
  EXPECT_EQ(Json::parse(service::robot_post(settings, content, kNow).body)["text"]["content"],
            fits);
  content.lines.clear();
  for (int i = 1; i <= 13; ++i)
    content.lines += "来源 " + std::to_string(i) + std::string(150, 'y') + "\n";
  content.lines += "------------------------\n\n";
  ASSERT_GT(content.lines.size(), 2048u);
  std::string sent =
      Json::parse(service::robot_post(settings, content, kNow).body)["text"]["content"];
  EXPECT_LE(sent.size(), 2048u);
  EXPECT_TRUE(content.lines.starts_with(sent.substr(0, sent.find("…"))));
  EXPECT_TRUE(sent.ends_with("\n…(其余 2 行见报告文件)\n")) << sent;
}

TEST(RobotRefusalTest, TheRobotsErrorFieldsAreRead) {
  struct Case {
    Format format;
    const char* reply;
    const char* refusal;  // nullptr: none
  } cases[] = {
      {Format::kWecom, R"({"errcode":0,"errmsg":"ok"})", nullptr},
      {Format::kWecom, R"({"errcode":40058,"errmsg":"markdown.content exceed max length"})",
       "errcode 40058: markdown.content exceed max length"},
      {Format::kChat, R"({"errcode":93000,"errmsg":"invalid webhook url"})",
       "errcode 93000: invalid webhook url"},
      {Format::kDingtalk, R"({"errcode":310000,"errmsg":"sign not match"})",
       "errcode 310000: sign not match"},
      {Format::kFeishu, R"({"code":0,"msg":"success","data":{}})", nullptr},
      {Format::kFeishu,
       R"({"code":19021,"msg":"sign match fail or timestamp is not within one hour from current time"})",
       "code 19021: sign match fail or timestamp is not within one hour from current time"},
      {Format::kTelegram, R"({"ok":true,"result":{}})", nullptr},
      {Format::kTelegram,
       R"({"ok":false,"error_code":400,"description":"Bad Request: chat not found"})",
       "ok: false, 400 Bad Request: chat not found"},
      // The report's own receiver may answer anything.
      {Format::kJson, R"({"errcode":1})", nullptr},
      {Format::kWecom, "ok", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> refusal = service::robot_refusal(c.format, c.reply);
    EXPECT_EQ(refusal.value_or("none"), c.refusal ? c.refusal : "none") << c.reply;
  }
}

}  // namespace
