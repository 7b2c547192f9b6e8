/*
 * Checks the endpoint URL and the single POST that carries an encoded form to it. Two tests talk
 * to a local TestServer and look at what arrived and what came back. The last one uses a
 * FaultTransport, which records the request, so that limits and flags a server cannot see can be
 * read from it.
 */
#include "cms/receive_client.h"

#include <gtest/gtest.h>

#include "support/fault_transport.h"
#include "support/test_server.h"

namespace {

using testing_support::Reply;
using testing_support::reply;
using testing_support::TestServer;

constexpr const char* kPlain = "text/plain; charset=utf-8";

TEST(ReceiveClientTest, EndpointUnderTheSiteUrl) {
  EXPECT_EQ(cms::receive_endpoint("http://cms.test/", process::ContentKind::kVod),
            "http://cms.test/api.php/receive/vod");
  EXPECT_EQ(cms::receive_endpoint("http://cms.test", process::ContentKind::kVod),
            "http://cms.test/api.php/receive/vod");
  // A path in the site URL is kept, and the API path is added after it.
  EXPECT_EQ(cms::receive_endpoint("https://cms.test/v10/", process::ContentKind::kVod),
            "https://cms.test/v10/api.php/receive/vod");
}

TEST(ReceiveClientTest, PostsTheBodyAsAFormWithTheBrowserIdentity) {
  TestServer server;
  server.serve("/api.php/receive/vod", reply(200, R"({"code":1,"msg":"ok"})", kPlain));
  cms::ReceivePost post{cms::receive_endpoint(server.url("/"), process::ContentKind::kVod),
                        "pass=p&vod_name=%E7%94%B2", "Mozilla/5.0 (test)", "", 5};
  // The last member of the post, 5 here, is the timeout.
  net::Response response = cms::send_post(net::default_transport(), post);
  ASSERT_FALSE(response.failed()) << response.error->message;
  EXPECT_EQ(response.status, 200);
  auto requests = server.requests_to("/api.php/receive/vod");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, post.body);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/5.0 (test)");
  EXPECT_EQ(requests[0].header("Accept-Encoding"), "");
  // The encoded bytes %E7%94%B2 must decode to the one character 甲, so the body reached the server
  // without being encoded again.
  EXPECT_EQ(requests[0].param("vod_name"), "甲");
}

TEST(ReceiveClientTest, RedirectIsTheReplyAndIsNotFollowed) {
  TestServer server;
  Reply redirect = reply(302, "", kPlain);
  redirect.headers = {{"Location", "/login"}};
  server.serve("/api.php/receive/vod", redirect);
  // The login page answers with a success text, so a client that followed the redirect would take
  // a refused post for a stored one.
  server.serve("/login", reply(200, "成功", kPlain));
  net::Response response = cms::send_post(
      net::default_transport(),
      {cms::receive_endpoint(server.url("/"), process::ContentKind::kVod), "pass=p", "ua", "", 5});
  EXPECT_EQ(response.status, 302);
  EXPECT_TRUE(server.requests_to("/login").empty());
}

TEST(ReceiveClientTest, OnePostOverTheGivenTransportWithAShortReplyLimit) {
  testing_support::FaultTransport transport;
  // The first request fails to connect. The request count of 1 below then shows that send_post
  // does not try again by itself.
  transport.fail(1, net::ErrorKind::kConnect);
  net::Response response =
      cms::send_post(transport, {"http://cms.test/api.php/receive/vod", "pass=p", "ua", "", 7});
  ASSERT_TRUE(response.failed());
  ASSERT_EQ(transport.requests().size(), 1u);
  net::Request sent = transport.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  // The one timeout of the post applies to connecting and to reading alike.
  EXPECT_EQ(sent.connect_timeout, 7);
  EXPECT_EQ(sent.read_timeout, 7);
  EXPECT_EQ(sent.max_body_bytes, net::kReplyBodyLimit);
  EXPECT_FALSE(sent.accept_compressed);
  EXPECT_FALSE(sent.follow_redirects);
}

}  // namespace
