#include "source/proxy_choice.h"

#include <gtest/gtest.h>

#include "source/feed_fetch.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_server.h"

namespace {

using common::Json;
using common::Level;
using testing_support::FakeClock;
using testing_support::LogCapture;
using testing_support::TestServer;

class ProxyChoiceRequestTest : public ::testing::Test {
 protected:
  source::ProxyPool pool_with(const Json& proxies) {
    Json settings = {{"enabled", true}, {"proxies", proxies}};
    return source::ProxyPool(source::read_proxy_pool_settings(settings), clock,
                             net::default_transport());
  }

  LogCapture log;
  FakeClock clock;
};

TEST_F(ProxyChoiceRequestTest, PoolIsNotAskedUnlessBothSwitchesAreSet) {
  source::ProxyPool pool = pool_with(Json::array({"http://u:pw@127.0.0.1:9"}));
  for (auto [proxy_switch, use_proxy] :
       {std::pair<bool, bool>{false, true}, {true, false}, {false, false}}) {
    EXPECT_EQ(source::choose_proxy(proxy_switch, use_proxy, pool), "");
  }
  EXPECT_EQ(log.count(Level::kDebug, "不使用代理"), 3);
  EXPECT_EQ(source::choose_proxy(true, true, pool), "http://u:pw@127.0.0.1:9");
  EXPECT_EQ(log.messages(Level::kDebug).back(), "使用代理: http://u:***@127.0.0.1:9");
  EXPECT_TRUE(log.messages(Level::kWarning).empty());
}

TEST_F(ProxyChoiceRequestTest, EmptyPoolMeansADirectRequest) {
  for (const Json& proxies : {Json::array(), Json::array({""})}) {
    source::ProxyPool pool = pool_with(proxies);
    EXPECT_EQ(source::choose_proxy(true, true, pool), "");
  }
  EXPECT_EQ(log.messages(Level::kWarning),
            (std::vector<std::string>{"无法获取可用代理，使用直连", "无法获取可用代理，使用直连"}));
}

TEST_F(ProxyChoiceRequestTest, ChosenProxyCarriesTheFeedRequest) {
  TestServer origin;
  TestServer proxy;
  std::string feed_url = origin.url("/api.php/provide/vod/?ac=list");
  testing_support::Reply via;
  via.body = R"({"list": [{"vod_name": "经代理"}]})";
  proxy.on(origin.url("/api.php/provide/vod/"), [&](const auto&) { return via; });

  source::ProxyPool pool = pool_with(Json::array({"127.0.0.1:" + std::to_string(proxy.port())}));
  net::Request request;
  request.url = feed_url;
  request.proxy = source::choose_proxy(true, true, pool);
  net::HttpSession session(net::default_transport(), {}, net::RetryPolicy{}, clock);
  std::optional<Json> decoded = source::fetch_feed_page(session, request);

  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)["list"][0]["vod_name"], "经代理");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, feed_url);
  EXPECT_TRUE(origin.requests().empty());
}

}  // namespace
