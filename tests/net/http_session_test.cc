#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net/curl_transport.h"
#include "net/http.h"
#include "support/fake_clock.h"
#include "support/fault_transport.h"
#include "support/log_capture.h"
#include "support/responses.h"
#include "support/test_server.h"

namespace {

using net::ErrorKind;
using testing_support::error_text;
using testing_support::FakeClock;
using testing_support::FaultTransport;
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
  net::CurlTransport transport;
  net::HttpSession session{transport,
                           {{"User-Agent", "default-agent"}, {"Accept", "application/json"}},
                           net::RetryPolicy{},
                           clock};
};

TEST_F(HttpSessionTest, RetriesListedStatusesWithBackOffThenFails) {
  server.serve("/feed", status(503));
  net::Response response = session.send(get(server.url("/feed")));
  ASSERT_TRUE(response.failed());
  EXPECT_EQ(response.error->kind, ErrorKind::kStatusRetriesUsed);
  EXPECT_EQ(error_text(response), "请求 4 次后放弃: " + server.url("/feed") + " 仍返回状态码 503");
  EXPECT_EQ(server.requests_to("/feed").size(), 4u);
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{0, 1, 2}));
}

TEST_F(HttpSessionTest, RetryEndsAtTheFirstGoodReply) {
  server.script("/feed", {status(500), status(429), status(200)});
  net::Response response = session.send(get(server.url("/feed")));
  ASSERT_FALSE(response.failed()) << error_text(response);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{0, 1}));
}

TEST_F(HttpSessionTest, RetryAfterHeaderSetsTheWait) {
  server.script("/feed", {status(503, {{"Retry-After", "7"}}), status(200)});
  testing_support::LogCapture log;
  net::Response response = session.send(get(server.url("/feed?ac=list&key=secret")));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(clock.sleeps(), (std::vector<double>{7}));
  // The wait is told as it begins, without the feed's query.
  EXPECT_TRUE(
      log.has(common::Level::kInfo,
              "站点要求稍后再试 (状态码 503, Retry-After)，7 秒后重试: " + server.url("/feed")))
      << testing::PrintToString(log.lines());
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
  ASSERT_TRUE(response.failed());
  EXPECT_EQ(response.error->kind, ErrorKind::kConnect);
  EXPECT_FALSE(error_text(response).empty());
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
  ASSERT_FALSE(response.failed()) << error_text(response);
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
  net::Response response = net::HttpSession(transport).send(get(server.url("/once")));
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

// The retry policy over injected faults: no server, no real waiting.
TEST(RetryPolicyTest, RetriesTransientFailuresAndListedStatusesOnly) {
  struct Fault {
    int nth;
    ErrorKind kind;  // used when status is 0
    bool transient;
    long status;
  };
  struct Case {
    const char* label;
    std::vector<Fault> faults;
    std::size_t attempts;
    std::vector<double> sleeps;
    std::optional<ErrorKind> ends_with;  // nullopt: the reply of the last attempt
  } cases[] = {
      {"connect failures",
       {{1, ErrorKind::kConnect, true, 0}, {2, ErrorKind::kConnect, true, 0}},
       3,
       {0, 1},
       std::nullopt},
      {"broken after send", {{1, ErrorKind::kBrokeAfterSend, true, 0}}, 2, {0}, std::nullopt},
      {"read time-outs throughout",
       {{1, ErrorKind::kReadTimeout, true, 0},
        {2, ErrorKind::kReadTimeout, true, 0},
        {3, ErrorKind::kReadTimeout, true, 0},
        {4, ErrorKind::kReadTimeout, true, 0}},
       4,
       {0, 1, 2},
       ErrorKind::kReadTimeout},
      {"certificate refused", {{1, ErrorKind::kTls, false, 0}}, 1, {}, ErrorKind::kTls},
      {"deadline", {{1, ErrorKind::kDeadline, false, 0}}, 1, {}, ErrorKind::kDeadline},
      {"body too large",
       {{1, ErrorKind::kBodyTooLarge, false, 0}},
       1,
       {},
       ErrorKind::kBodyTooLarge},
      {"502 then a failure then good",
       {{1, ErrorKind::kOther, true, 502}, {2, ErrorKind::kConnect, true, 0}},
       3,
       {0, 1},
       std::nullopt},
      {"statuses throughout",
       {{1, ErrorKind::kOther, true, 500},
        {2, ErrorKind::kOther, true, 502},
        {3, ErrorKind::kOther, true, 503},
        {4, ErrorKind::kOther, true, 504}},
       4,
       {0, 1, 2},
       ErrorKind::kStatusRetriesUsed},
      {"404 is a reply", {{1, ErrorKind::kOther, true, 404}}, 1, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    FaultTransport transport;
    for (const auto& fault : c.faults) {
      if (fault.status) {
        transport.answer(fault.nth, fault.status);
      } else {
        transport.fail(fault.nth, fault.kind, fault.transient);
      }
    }
    net::HttpSession session(transport, {}, net::RetryPolicy{}, clock);
    net::Response response = session.send(get("http://feed.test/list"));
    EXPECT_EQ(transport.requests().size(), c.attempts) << c.label;
    EXPECT_EQ(clock.sleeps(), c.sleeps) << c.label;
    if (c.ends_with) {
      ASSERT_TRUE(response.failed()) << c.label;
      EXPECT_EQ(response.error->kind, *c.ends_with) << c.label;
    } else {
      EXPECT_FALSE(response.failed()) << c.label << ": " << error_text(response);
    }
  }
}

// No header holds a feed request longer than the cap; one that says nothing
// usable leaves the back-off in place.
TEST(RetryPolicyTest, RetryAfterIsCappedAndIgnoredWhenUnusable) {
  const double now = 1'700'000'000.0;
  struct Case {
    const char* value;
    double second_wait;  // the wait before the second retry (back-off: 1)
  } cases[] = {
      {"1000000000", 120}, {"Fri, 31 Dec 9999 23:59:59 GMT", 120}, {"-100", 1}, {"nan", 1},
      {"inf", 1},          {"Thu, 01 Jan 1970 00:00:00 GMT", 1},   {"soon", 1}, {"3", 3},
  };
  for (const auto& c : cases) {
    FakeClock clock(now);
    FaultTransport transport;
    transport.answer(1, 503);
    transport.answer(2, 503, {{"Retry-After", c.value}});
    net::HttpSession session(transport, {}, net::RetryPolicy{}, clock);
    net::Response response = session.send(get("http://feed.test/list"));
    EXPECT_FALSE(response.failed()) << c.value;
    EXPECT_EQ(clock.sleeps(), (std::vector<double>{0, c.second_wait})) << c.value;
  }
}

TEST(RetryPolicyTest, SomeRequestsAreNeverRepeated) {
  net::Request streamed = get("http://feed.test/pkg");
  streamed.on_piece = [](std::string_view) { return true; };
  net::Request put = get("http://feed.test/list");
  put.method = "PUT";
  net::Request post = get("http://feed.test/list");
  post.method = "POST";
  struct Case {
    const char* label;
    net::Request request;
    std::size_t attempts;
  } cases[] = {
      {"streamed body", streamed, 1},
      {"PUT", put, 1},
      {"not http", get("ftp://feed.test/list"), 1},
      {"POST", post, 2},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    FaultTransport transport;
    transport.fail(1, ErrorKind::kConnect);
    net::HttpSession session(transport, {}, net::RetryPolicy{}, clock);
    session.send(c.request);
    EXPECT_EQ(transport.requests().size(), c.attempts) << c.label;
  }
}

TEST(RetryPolicyTest, GivingUpMasksTheUrlPassword) {
  FakeClock clock;
  FaultTransport transport;
  for (int nth = 1; nth <= 4; ++nth) transport.answer(nth, 503);
  net::HttpSession session(transport, {}, net::RetryPolicy{}, clock);
  net::Response response = session.send(get("http://user:hunter2@feed.test/list"));
  EXPECT_EQ(error_text(response),
            "请求 4 次后放弃: http://user:***@feed.test/list 仍返回状态码 503");
}

TEST(RetryPolicyTest, DefaultHeadersReachTheTransportUnderTheRequestsOwn) {
  FakeClock clock;
  FaultTransport transport;
  net::HttpSession session(transport, {{"Accept", "a"}, {"User-Agent", "default"}}, std::nullopt,
                           clock);
  net::Request request = get("http://feed.test/list");
  request.headers = {{"user-agent", "own"}};
  session.send(request);
  ASSERT_EQ(transport.requests().size(), 1u);
  EXPECT_EQ(transport.requests()[0].headers,
            (net::Headers{{"Accept", "a"}, {"User-Agent", "own"}}));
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

TEST(CharsetTest, ReadFromTheContentTypeInAnyCase) {
  struct Case {
    const char* content_type;  // nullptr: no such header
    const char* charset;
  } cases[] = {
      {"application/json; charset=GBK", "gbk"},
      {"text/html;Charset=\"UTF-8\"", "utf-8"},
      {"text/html; CHARSET='gb2312', x", "gb2312"},
      {"text/plain; charset=utf-8;format=flowed", "utf-8"},
      {"text/html", ""},
      {"text/html; charset=", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    net::Response response;
    response.headers = {{"Server", "x"}};
    if (c.content_type) response.headers.emplace_back("content-type", c.content_type);
    EXPECT_EQ(response.charset(), c.charset) << (c.content_type ? c.content_type : "none");
  }
}

}  // namespace
