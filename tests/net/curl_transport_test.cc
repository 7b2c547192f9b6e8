#include "net/curl_transport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/responses.h"
#include "support/silent_listener.h"
#include "support/test_server.h"

namespace {

using net::ErrorKind;
using testing_support::error_text;
using testing_support::Reply;
using testing_support::TestServer;

Reply text(std::string body, int status = 200) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

Reply redirect(const std::string& location, int status = 302) {
  Reply reply = text("", status);
  reply.headers = {{"Location", location}};
  return reply;
}

std::string closed_port_url(const std::string& path) {
  TestServer closed;
  return closed.url(path);
}

class CurlTransportTest : public ::testing::Test {
 protected:
  // Short time-outs: every trouble below ends within a fraction of a second.
  net::Request get(const std::string& path) {
    net::Request request;
    request.url = server.url(path);
    request.connect_timeout = 2;
    request.read_timeout = 0.2;
    return request;
  }
  net::Request post(const std::string& path, std::string body = "pass=p&vod_name=x") {
    net::Request request = get(path);
    request.method = "POST";
    request.body = std::move(body);
    request.follow_redirects = false;
    return request;
  }

  TestServer server{TestServer::Connections::kKept};
  net::CurlTransport transport;
};

TEST_F(CurlTransportTest, EveryTroubleEndsWithItsKind) {
  Reply held = text("late");
  held.hold = true;
  server.serve("/held", held);
  server.serve("/drip", testing_support::dripping_reply(std::string(1000, 'x'), 20));
  Reply empty;
  empty.close_after_body = true;
  server.serve("/empty", empty);
  server.serve("/loop", redirect("/loop"));
  server.serve("/to-ftp", redirect("ftp://user:pw@127.0.0.1:1/file"));

  net::Request dripping = get("/drip");
  dripping.deadline = 0.3;
  net::Request refused = get("/");
  refused.url = closed_port_url("/");
  struct Case {
    const char* label;
    net::Request request;
    ErrorKind kind;
    bool transient;
    std::string message;  // "" : the kind's words, then libcurl's own text
  } cases[] = {
      {"refused", refused, ErrorKind::kConnect, true, ""},
      {"silent", post("/held", std::string(4096, 'x')), ErrorKind::kReadTimeout, true,
       "读取超时: 0.2 秒内没有收到数据"},
      {"dripping", dripping, ErrorKind::kDeadline, false, "请求超过了 0.3 秒的总时限"},
      {"empty reply", post("/empty"), ErrorKind::kBrokeAfterSend, true, "服务器没有回复任何内容"},
      {"redirect loop", get("/loop"), ErrorKind::kTooManyRedirects, false, ""},
      {"redirect to ftp", get("/to-ftp"), ErrorKind::kRedirectRefused, false,
       "拒绝跳转到 ftp://user:***@127.0.0.1:1/file: 只跟随 http 和 https 的跳转"},
  };
  for (const auto& c : cases) {
    net::Response response = transport.exchange(c.request);
    ASSERT_TRUE(response.failed()) << c.label;
    EXPECT_EQ(response.error->kind, c.kind) << c.label << ": " << error_text(response);
    EXPECT_EQ(response.error->transient, c.transient) << c.label;
    if (c.message.empty()) {
      std::string prefix = std::string(net::kind_words(c.kind)) + ": ";
      EXPECT_EQ(error_text(response).rfind(prefix, 0), 0u)
          << c.label << ": " << error_text(response);
      EXPECT_GT(error_text(response).size(), prefix.size()) << c.label;
    } else {
      EXPECT_EQ(error_text(response), c.message) << c.label;
    }
  }
  EXPECT_EQ(server.requests_to("/empty").size(), 1u);
  EXPECT_EQ(server.requests_to("/to-ftp").size(), 1u);
}

// A server on 127.0.0.1 that reads the request of its first connection
// whole and answers it with `reply` as it is (which need not be HTTP), then
// closes the connection.
class RawReplyServer {
 public:
  explicit RawReplyServer(std::string reply)
      : reply_(std::move(reply)), fd_(testing_support::loopback_listener(port_)) {
    thread_ = std::thread([this] {
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // The request's head, then as many body bytes as it announced.
      while (!whole(request)) {
        ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      for (std::size_t sent = 0; sent < reply_.size();) {
        ssize_t written = ::write(client, reply_.data() + sent, reply_.size() - sent);
        if (written <= 0) break;
        sent += static_cast<std::size_t>(written);
      }
      ::shutdown(client, SHUT_RDWR);
      ::close(client);
    });
  }
  ~RawReplyServer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  static bool whole(const std::string& request) {
    std::size_t head = request.find("\r\n\r\n");
    if (head == std::string::npos) return false;
    std::size_t length = request.find("Content-Length: ");
    std::size_t body = length == std::string::npos ? 0 : std::stoul(request.substr(length + 16));
    return request.size() >= head + 4 + body;
  }

  std::string reply_;
  int port_ = 0;  // before fd_, which sets it
  int fd_ = -1;
  std::thread thread_;
};

// A post sent whole whose reply breaks HTTP's rules: the transport tells it
// apart from a request that never went out, for the site may have stored
// what it posted.
TEST_F(CurlTransportTest, AReplyAgainstHttpsRulesToAPostSentWholeSaysSo) {
  const std::string json = R"({"code":1,"msg":"新加入库，成功ok。"})";
  struct Case {
    const char* label;
    std::string reply;
  } cases[] = {
      {"HTTP/0.9", json},
      {"status 2OO", "HTTP/1.1 2OO OK\r\nContent-Length: 2\r\n\r\nok"},
      {"a 100 KB header", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(100 * 1024, 'a') +
                              "\r\nContent-Length: 2\r\n\r\nok"},
  };
  {
    // libcurl takes this one; both lengths reach the reader of the reply.
    RawReplyServer site("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok!");
    net::Request request = post("/api");
    request.url = site.url();
    net::Response response = transport.exchange(request);
    int lengths = 0;
    for (const auto& header : response.headers) lengths += header.first == "Content-Length";
    EXPECT_EQ(lengths, 2) << error_text(response);
  }
  for (const Case& c : cases) {
    RawReplyServer site(c.reply);
    net::Request request = post("/api");
    request.url = site.url();
    net::Response response = transport.exchange(request);
    ASSERT_TRUE(response.failed()) << c.label;
    EXPECT_TRUE(response.error->kind == ErrorKind::kBadReply ||
                response.error->kind == ErrorKind::kBrokeAfterSend)
        << c.label << ": " << static_cast<int>(response.error->kind) << " " << error_text(response);
  }
}

// The redirect to an http URL was followed: the error names what failed at
// its target, not a refusal of the redirect.
TEST_F(CurlTransportTest, FailureAtAFollowedRedirectsTargetSaysWhatFailedThere) {
  // A line that is not HTTP, as an SSH or mail server would send.
  RawReplyServer target("SSH-2.0-OpenSSH_9.2\r\n");
  server.serve("/moved", redirect(target.url()));
  net::Response response = transport.exchange(get("/moved"));
  ASSERT_TRUE(response.failed());
  EXPECT_NE(response.error->kind, ErrorKind::kRedirectRefused);
  std::string prefix = "跳转到 " + target.url() + " 后请求失败: ";
  EXPECT_EQ(error_text(response).rfind(prefix, 0), 0u) << error_text(response);
  EXPECT_GT(error_text(response).size(), prefix.size());
}

TEST_F(CurlTransportTest, KeptConnectionIsReusedAndAPostIsNeverSentTwice) {
  server.serve("/ok", text("ok"));
  Reply empty;
  empty.close_after_body = true;
  server.serve("/empty", empty);

  ASSERT_EQ(transport.exchange(post("/ok")).status, 200);
  ASSERT_EQ(transport.exchange(post("/ok")).status, 200);
  auto oks = server.requests_to("/ok");
  EXPECT_EQ(oks[0].client_port, oks[1].client_port) << "the connection was not kept";

  // The site may have stored the record before the connection went: libcurl
  // would send the post again on a new connection; the transport must not.
  net::Response response = transport.exchange(post("/empty"));
  ASSERT_TRUE(response.failed());
  EXPECT_EQ(response.error->kind, ErrorKind::kBrokeAfterSend);
  EXPECT_EQ(server.requests_to("/empty").size(), 1u);

  EXPECT_EQ(transport.exchange(post("/ok")).status, 200);
}

// Only a field's optional white space (spaces, tabs) and the line end are
// trimmed: what a value holds inside, or a non-ASCII space at its end, stays.
TEST_F(CurlTransportTest, ReplyHeaderValuesLoseOnlyTheirOptionalWhiteSpace) {
  Reply reply = text("ok");
  reply.headers = {
      {"X-Padded", "\t value with  spaces \t"}, {"X-Ideographic", "名字\u3000"}, {"X-Empty", " "}};
  server.serve("/headers", reply);

  net::Response response = transport.exchange(get("/headers"));
  ASSERT_EQ(response.status, 200) << error_text(response);
  EXPECT_EQ(response.header("X-Padded"), "value with  spaces");
  EXPECT_EQ(response.header("X-Ideographic"), "名字\u3000");
  EXPECT_EQ(response.header("X-Empty"), "");
}

// The transport keeps its handles from one exchange to the next: nothing of
// a request (method, body, headers, redirects) may carry over to the next.
TEST_F(CurlTransportTest, EachRequestIsSentAsItselfOnAKeptHandle) {
  server.serve("/post", text("ok"));
  server.serve("/get", text("ok"));
  server.serve("/moved", redirect("/get"));

  net::Request first = post("/post", "a=1");
  first.headers = {{"X-First", "yes"}};
  ASSERT_EQ(transport.exchange(first).status, 200);
  net::Request followed = get("/moved");
  ASSERT_EQ(transport.exchange(followed).status, 200);
  net::Request unfollowed = get("/moved");
  unfollowed.follow_redirects = false;
  ASSERT_EQ(transport.exchange(unfollowed).status, 302);
  ASSERT_EQ(transport.exchange(post("/post", "b=2")).status, 200);

  auto posts = server.requests_to("/post");
  auto gets = server.requests_to("/get");
  ASSERT_EQ(posts.size(), 2u);
  ASSERT_EQ(gets.size(), 1u) << "the redirect of the third request was followed";
  EXPECT_EQ(gets[0].method, "GET");
  EXPECT_EQ(gets[0].body, "");
  EXPECT_EQ(gets[0].header("X-First"), "");
  EXPECT_EQ(server.requests_to("/moved")[0].method, "GET");
  EXPECT_EQ(posts[1].method, "POST");
  EXPECT_EQ(posts[1].body, "b=2");
  EXPECT_EQ(posts[1].header("X-First"), "");
}

// A handle keeps the header lists it made: more sets than it keeps, each
// sent twice, every request with its own headers and none of another's.
TEST_F(CurlTransportTest, EveryHeaderSetIsSentAsGivenWhenHandlesKeepTheirLists) {
  server.serve("/post", text("ok"));
  constexpr int kSets = 12;
  for (int round = 0; round < 2; ++round) {
    for (int set = 0; set < kSets; ++set) {
      net::Request request = post("/post", "set=" + std::to_string(set));
      request.headers = {{"User-Agent", "browser " + std::to_string(set)}};
      if (set % 3 == 0) request.headers.emplace_back("X-Third", std::to_string(set));
      ASSERT_EQ(transport.exchange(request).status, 200);
    }
  }
  auto posts = server.requests_to("/post");
  ASSERT_EQ(posts.size(), 2u * kSets);
  for (std::size_t i = 0; i < posts.size(); ++i) {
    int set = static_cast<int>(i % kSets);
    EXPECT_EQ(posts[i].body, "set=" + std::to_string(set));
    EXPECT_EQ(posts[i].header("User-Agent"), "browser " + std::to_string(set)) << i;
    EXPECT_EQ(posts[i].header("X-Third"), set % 3 == 0 ? std::to_string(set) : "") << i;
    EXPECT_EQ(posts[i].header("Expect"), "") << i;
  }
}

TEST_F(CurlTransportTest, RedirectThatKeepsTheMethodSendsTheBodyAgain) {
  server.serve("/moved", redirect("/here", 307));
  server.serve("/here", text("ok"));
  net::Request request = post("/moved", "a=1&b=2");
  request.follow_redirects = true;
  net::Response response = transport.exchange(request);
  ASSERT_FALSE(response.failed()) << error_text(response);
  ASSERT_EQ(server.requests_to("/here").size(), 1u);
  EXPECT_EQ(server.requests_to("/here")[0].method, "POST");
  EXPECT_EQ(server.requests_to("/here")[0].body, "a=1&b=2");
}

TEST_F(CurlTransportTest, BodyLimitHoldsAfterDecoding) {
  constexpr std::size_t kLimit = 64 * 1024;
  server.serve("/at-limit", text(std::string(kLimit, 'a')));
  server.serve("/over", text(std::string(kLimit + 1, 'a')));
  server.serve("/bomb", testing_support::gzip_bomb(std::size_t{4} << 20, 1));
  server.serve("/double-bomb", testing_support::gzip_bomb(std::size_t{4} << 20, 2));
  struct Case {
    const char* path;
    bool streamed;
    bool fits;
  } cases[] = {
      {"/at-limit", false, true}, {"/over", false, false},        {"/over", true, false},
      {"/bomb", false, false},    {"/double-bomb", false, false}, {"/double-bomb", true, false},
  };
  for (const auto& c : cases) {
    std::size_t streamed_bytes = 0;
    net::Request request = get(c.path);
    request.max_body_bytes = kLimit;
    if (c.streamed) {
      request.on_piece = [&](std::string_view piece) {
        streamed_bytes += piece.size();
        return true;
      };
    }
    net::Response response = transport.exchange(request);
    EXPECT_LE(response.body.size() + streamed_bytes, kLimit) << c.path;
    if (c.fits) {
      EXPECT_FALSE(response.failed()) << c.path << ": " << error_text(response);
      continue;
    }
    ASSERT_TRUE(response.failed()) << c.path << " streamed " << c.streamed;
    EXPECT_EQ(response.error->kind, ErrorKind::kBodyTooLarge) << c.path;
    EXPECT_EQ(error_text(response), "回复内容超过了 65536 字节的上限") << c.path;
  }
}

TEST_F(CurlTransportTest, CompressionIsAnnouncedOnlyWhenAccepted) {
  server.serve("/gz", testing_support::gzip_bomb(1000, 1));
  for (bool accept : {true, false}) {
    net::Request request = get("/gz");
    request.accept_compressed = accept;
    net::Response response = transport.exchange(request);
    // A reply compressed although not asked for is decoded all the same.
    EXPECT_EQ(response.body, std::string(1000, '\0')) << accept;
    std::string announced = server.requests().back().header("Accept-Encoding");
    EXPECT_EQ(announced.find("gzip") != std::string::npos, accept) << announced;
  }
}

TEST_F(CurlTransportTest, ProxyPasswordNeverReachesTheErrorText) {
  // libcurl quotes the whole proxy URL when it cannot use its scheme.
  net::Request request = get("/");
  request.proxy = "foo://user:PASSWORD@127.0.0.1:9";
  net::Response response = transport.exchange(request);
  ASSERT_TRUE(response.failed());
  EXPECT_EQ(error_text(response).find("PASSWORD"), std::string::npos) << error_text(response);
  EXPECT_NE(error_text(response).find("foo://user:***@127.0.0.1:9"), std::string::npos)
      << error_text(response);
}

TEST(DeadlineTest, FourTimesTheLongerTimeOutAndAtLeastAMinute) {
  struct Case {
    double connect;
    double read;
    double deadline;
  } cases[] = {{30, 30, 120}, {5, 10, 60}, {10, 300, 1200}, {100, 1, 400}, {0.2, 0.2, 60}};
  for (const auto& c : cases) {
    net::Request request;
    request.connect_timeout = c.connect;
    request.read_timeout = c.read;
    EXPECT_EQ(net::default_deadline(request), c.deadline) << c.connect << " " << c.read;
  }
}

}  // namespace
