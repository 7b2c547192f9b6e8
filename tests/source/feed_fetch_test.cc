#include "source/feed_fetch.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/feed_fixture.h"
#include "support/log_capture.h"
#include "support/test_server.h"

namespace {

using common::Json;
using common::Level;
using testing_support::LogCapture;
using testing_support::Reply;
using testing_support::reply;
using testing_support::TestServer;

const char* const kNeither = "无法解析响应内容，既不是XML也不是JSON格式";

class FeedFetchTest : public ::testing::Test {
 protected:
  std::optional<Json> fetch(const std::string& path) {
    net::Request request;
    request.url = server.url(path);
    request.connect_timeout = request.read_timeout = 5;
    return source::fetch_feed_page(session, request);
  }

  LogCapture log;
  testing_support::FakeClock clock;
  TestServer server;
  net::HttpSession session{net::default_transport(), {}, net::RetryPolicy{}, clock};
};

TEST_F(FeedFetchTest, CapturedJsonPageDecodes) {
  Reply captured = feed_fixture::reply("provide_list_pg1");
  server.serve("/api.php/provide/vod/", captured);
  std::optional<Json> decoded = fetch("/api.php/provide/vod/?ac=list&pg=1");
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)["list"].size(), 20u);
  EXPECT_EQ((*decoded)["pagecount"], 3);
  EXPECT_EQ(log.messages(Level::kDebug),
            (std::vector<std::string>{
                "获取到响应，内容长度: " + std::to_string(captured.body.size()) + " 字节",
                "检测到JSON格式响应"}));
}

TEST_F(FeedFetchTest, CapturedXmlPageDecodes) {
  server.serve("/xml", feed_fixture::reply("provide_videolist_xml_pg2"));
  std::optional<Json> decoded = fetch("/xml");
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)["list"].size(), 3u);
  EXPECT_TRUE(log.has(Level::kDebug, "检测到XML格式响应"));
  EXPECT_TRUE(log.has(Level::kDebug, "XML解析结果: 3 条数据"));
}

TEST_F(FeedFetchTest, StatusOtherThan200FailsThePage) {
  server.serve("/missing", reply(404, "gone", "text/plain"));
  EXPECT_FALSE(fetch("/missing"));
  EXPECT_EQ(log.messages(Level::kError), (std::vector<std::string>{"请求失败，状态码: 404"}));
}

TEST_F(FeedFetchTest, TransportFailureIsARequestError) {
  std::string closed_url;
  {
    TestServer gone;
    closed_url = gone.url("/feed");
  }
  net::Request request;
  request.url = closed_url;
  EXPECT_FALSE(source::fetch_feed_page(session, request));
  std::vector<std::string> errors = log.messages(Level::kError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("请求异常: ", 0), 0u) << errors[0];
}

TEST_F(FeedFetchTest, HostilePagesEndAsRequestErrors) {
  server.serve("/bomb", testing_support::gzip_bomb(std::size_t{8} << 20, 2));
  server.serve("/drip", testing_support::dripping_reply("{\"list\": []}", 50));
  struct Case {
    const char* path;
    std::string error;
  } cases[] = {
      {"/bomb", "请求异常: 回复内容超过了 1048576 字节的上限"},
      {"/drip", "请求异常: 请求超过了 0.2 秒的总时限"},
  };
  for (const auto& c : cases) {
    LogCapture case_log;
    net::Request request;
    request.url = server.url(c.path);
    request.max_body_bytes = std::size_t{1} << 20;
    request.deadline = 0.2;
    EXPECT_FALSE(source::fetch_feed_page(session, request)) << c.path;
    EXPECT_EQ(case_log.messages(Level::kError), std::vector<std::string>{c.error});
  }
}

TEST_F(FeedFetchTest, GbkDeclaredJsonIsDecodedByItsCharset) {
  // {"list":[{"vod_name":"星河","type_name":"电影"}]} in GBK.
  std::string body =
      "{\"list\":[{\"vod_name\":\"\xD0\xC7\xBA\xD3\",\"type_name\":\"\xB5\xE7\xD3\xB0\"}]}";
  server.serve("/gbk", reply(200, body, "application/json; charset=GBK"));
  std::optional<Json> decoded = fetch("/gbk");
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)["list"][0]["vod_name"], "星河");
  EXPECT_EQ((*decoded)["list"][0]["type_name"], "电影");
}

TEST_F(FeedFetchTest, BytesInvalidInTheCharsetBecomeReplacementCharacters) {
  server.serve("/bad", reply(200, "{\"list\":[{\"vod_name\":\"a\xFF\"}]}", "application/json"));
  std::optional<Json> decoded = fetch("/bad");
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)["list"][0]["vod_name"], "a\xEF\xBF\xBD");
}

TEST(FeedTextTest, BodiesThatAreNeitherXmlNorJson) {
  const std::string bodies[] = {
      "",
      "closed",
      "<html><body>维护中</body></html>",
      "<?XML version=\"1.0\"?><rss/>",
      "{\"list\": [",
      "\xEF\xBB\xBF{\"list\": []}",
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><rss/>",
      "{\"a\": NaN}",
      std::string(1001, '[') + std::string(1001, ']'),
  };
  for (const auto& body : bodies) {
    LogCapture log;
    EXPECT_FALSE(source::decode_feed_text(body)) << body.substr(0, 40);
    EXPECT_EQ(log.messages(Level::kError), std::vector<std::string>{kNeither})
        << body.substr(0, 40);
  }
}

TEST(FeedTextTest, AnyJsonValueIsAccepted) {
  for (const char* body : {" [] ", "\"text\"", "3", "null", "{\"data\": null}"}) {
    LogCapture log;
    std::optional<Json> decoded = source::decode_feed_text(body);
    ASSERT_TRUE(decoded) << body;
    EXPECT_EQ(*decoded, Json::parse(body));
    EXPECT_TRUE(log.has(Level::kDebug, "检测到JSON格式响应")) << body;
  }
  std::string deep = std::string(1000, '[') + std::string(1000, ']');
  EXPECT_TRUE(source::decode_feed_text(deep));
  std::string brackets_in_text = "[\"" + std::string(2000, '[') + "\\\"\"]";
  EXPECT_TRUE(source::decode_feed_text(brackets_in_text));
}

TEST(FeedTextTest, WhiteSpaceBeforeTheDeclarationMakesAFailedXmlFeed) {
  for (const char* body : {"\n<?xml version=\"1.0\"?><rss/>", "  <?xml version=\"1.0\"?><rss/>"}) {
    LogCapture log;
    EXPECT_FALSE(source::decode_feed_text(body));
    EXPECT_TRUE(log.has(Level::kDebug, "检测到XML格式响应"));
    std::vector<std::string> errors = log.messages(Level::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("XML解析失败: 第 ", 0), 0u) << errors[0];
    EXPECT_TRUE(errors[0].ends_with("XML声明不在文本开头")) << errors[0];
  }
}

}  // namespace
