#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http.h"
#include "support/fake_clock.h"
#include "support/test_server.h"

namespace {

using testing_support::FakeClock;
using testing_support::Reply;
using testing_support::TestServer;

Reply status(int code, std::vector<std::pair<std::string, std::string>> headers = {}) {
  Reply reply;
  reply.status = code;
  reply.body = "status " + std::to_string(code);
  reply.headers = std::move(headers);
  return reply;
}

net::Request get(const std::string& url) {
  net::Request request;
  request.url = url;
  request.connect_timeout = 5;
  request.read_timeout = 5;
  return request;
}

class HttpSessionTest : public ::testing::Test {
 protected:
  FakeClock clock;
  TestServer server;
  net::HttpSession session{
      {{"User-Agent", "default-agent"}, {"Accept", "application/json"}}, net::RetryPolicy{}, clock};
};

TEST_F(HttpSessionTest, RetriesListedStatusesWithBackOffThenFails) {
  server.serve("/feed", status(503));
  net::Response response = session.send(get(server.url("/feed")));
  EXPECT_TRUE(response.failed());
  EXPECT_NE(response.error.find("503"), std::string::npos) << response.error;
  EXPECT_EQ(server.requests_to("/feed").size(), 4u);
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{0, 1, 2}));
}

TEST_F(HttpSessionTest, RetryEndsAtTheFirstGoodReply) {
  server.script("/feed", {status(500), status(429), status(200)});
  net::Response response = session.send(get(server.url("/feed")));
  ASSERT_FALSE(response.failed()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{0, 1}));
}

TEST_F(HttpSessionTest, RetryAfterHeaderSetsTheWait) {
  server.script("/feed", {status(503, {{"Retry-After", "7"}}), status(200)});
  net::Response response = session.send(get(server.url("/feed")));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{7}));
}

TEST_F(HttpSessionTest, OtherStatusesAreRepliesNotRetried) {
  for (int code : {404, 501, 302}) {
    std::string path = "/s" + std::to_string(code);
    server.serve(path, status(code));
    net::Request request = get(server.url(path));
    request.follow_redirects = false;
    net::Response response = session.send(request);
    EXPECT_FALSE(response.failed()) << code;
    EXPECT_EQ(response.status, code);
    EXPECT_EQ(server.requests_to(path).size(), 1u) << code;
  }
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(HttpSessionTest, ConnectionFailuresAreRetriedAndReported) {
  std::string closed_url;
  {
    TestServer closed;
    closed_url = closed.url("/gone");
  }
  net::Response response = session.send(get(closed_url));
  EXPECT_TRUE(response.failed());
  EXPECT_FALSE(response.error.empty());
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{0, 1, 2}));
}

TEST_F(HttpSessionTest, DroppedConnectionIsAReadFailure) {
  Reply dropped;
  dropped.drop = true;
  server.script("/feed", {dropped, status(200)});
  net::Response response = session.send(get(server.url("/feed")));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(server.requests_to("/feed").size(), 2u);
}

TEST_F(HttpSessionTest, DefaultHeadersYieldToRequestHeaders) {
  server.serve("/h", status(200));
  net::Request request = get(server.url("/h"));
  request.headers = {{"user-agent", "custom"}, {"Referer", "http://x/"}};
  session.send(request);
  auto seen = server.requests_to("/h").at(0);
  EXPECT_EQ(seen.header("User-Agent"), "custom");
  EXPECT_EQ(seen.header("Accept"), "application/json");
  EXPECT_EQ(seen.header("Referer"), "http://x/");
  EXPECT_NE(seen.header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST_F(HttpSessionTest, CompressedBodiesAreDecoded) {
  Reply big;
  big.content_type = "application/json";
  big.body = "[" + std::string(200000, ' ') + "1]";
  server.serve("/big", big);
  net::Response response = session.send(get(server.url("/big")));
  EXPECT_EQ(response.body, big.body);
}

TEST_F(HttpSessionTest, RedirectsAreFollowed) {
  server.serve("/old", status(302, {{"Location", "/new"}}));
  Reply target;
  target.body = "moved here";
  server.serve("/new", target);
  net::Response response = session.send(get(server.url("/old")));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "moved here");
  EXPECT_EQ(response.url, server.url("/new"));
}

TEST_F(HttpSessionTest, TextIsDecodedByTheDeclaredCharset) {
  Reply gbk;
  gbk.content_type = "application/json; charset=GBK";
  gbk.body = "{\"name\":\"\xB5\xE7\xD3\xB0\"}";  // 电影 in GBK
  server.serve("/gbk", gbk);
  EXPECT_EQ(session.send(get(server.url("/gbk"))).text(), "{\"name\":\"电影\"}");
}

TEST_F(HttpSessionTest, ProxyWithoutSchemeIsAnHttpProxy) {
  TestServer proxy;
  Reply via;
  via.body = "via proxy";
  proxy.on("http://feed.example.invalid/list", [&](const auto&) { return via; });
  net::Request request = get("http://feed.example.invalid/list?ac=list");
  request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  net::Response response = session.send(request);
  ASSERT_FALSE(response.failed()) << response.error;
  EXPECT_EQ(response.body, "via proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://feed.example.invalid/list?ac=list");
}

TEST_F(HttpSessionTest, StreamedBodiesArriveInSmallPieces) {
  Reply package;
  package.content_type = "application/zip";
  for (int i = 0; i < 50000; ++i) package.body += static_cast<char>('a' + i % 26);
  server.serve("/pkg", package);
  std::string received;
  std::size_t largest = 0;
  net::Request request = get(server.url("/pkg"));
  request.on_piece = [&](std::string_view piece) {
    received.append(piece);
    largest = std::max(largest, piece.size());
    return true;
  };
  net::Response response = session.send(request);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(received, package.body);
  EXPECT_LE(largest, 8192u);
}

TEST_F(HttpSessionTest, SingleRequestsAreNotRetried) {
  server.serve("/once", status(503));
  net::Response response = net::fetch_once(get(server.url("/once")));
  EXPECT_EQ(response.status, 503);
  EXPECT_EQ(server.requests_to("/once").size(), 1u);
}

TEST_F(HttpSessionTest, ConcurrentRequestsShareTheSession) {
  server.serve("/c", status(200));
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        if (session.send(get(server.url("/c"))).status == 200) ++ok;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ok.load(), 40);
}

TEST(CharsetTest, DecodesCommonFeedCharsets) {
  struct Case {
    const char* charset;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"gbk", "\xB5\xE7\xD3\xB0", "电影"},
      {"gb2312", "\xB5\xE7\xCA\xD3\xBE\xE7", "电视剧"},
      {"big5", "\xB9\x71\xBC\x76", "電影"},
      {"", "电影", "电影"},
      {"utf-8",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"gbk", "a\x81", "a\xEF\xBF\xBD"},
      {"no-such-charset", "abc", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::decode_to_utf8(c.bytes, c.charset), c.text) << c.charset;
  }
}

TEST(FormEncodeTest, EncodesLikeABrowserForm) {
  EXPECT_EQ(net::form_encode("a b+c%d&e=中"), "a+b%2Bc%25d%26e%3D%E4%B8%AD");
  EXPECT_EQ(net::form_encode("Az09-_.~"), "Az09-_.~");
}

}  // namespace

namespace {

TEST(ReadTimeoutTest, SilentServerEndsTheRequestAfterTheReadTimeout) {
  TestServer server;
  Reply slow;
  slow.delay_ms = 2500;
  server.serve("/slow", slow);
  net::Request request = get(server.url("/slow"));
  request.method = "POST";
  request.body = std::string(4096, 'x');
  request.read_timeout = 1;
  net::Response response = net::fetch_once(request);
  EXPECT_TRUE(response.failed());
  EXPECT_NE(response.error.find("Read timed out"), std::string::npos) << response.error;
}

}  // namespace
