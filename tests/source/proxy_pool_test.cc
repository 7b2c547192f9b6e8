#include "source/proxy_pool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "common/failure.h"
#include "support/fake_clock.h"
#include "support/fault_transport.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/test_server.h"

namespace {

using common::Json;
using common::Level;
using testing_support::FakeClock;
using testing_support::FaultTransport;
using testing_support::LogCapture;
using testing_support::Reply;
using testing_support::TempDir;
using testing_support::TestServer;

const std::vector<std::string> kNoProxies;

// Draws the indexes in turn, from 0 after each restart, and keeps the count
// it was last asked to draw from.
class SteppingRandom : public common::Random {
 public:
  double between(double a, double b) override { return std::min(a, b); }
  std::size_t index(std::size_t count) override {
    last_count = count;
    return next_++ % count;
  }
  void restart() { next_ = 0; }

  std::size_t last_count = 0;

 private:
  std::size_t next_ = 0;
};

// The whole list the pool draws from, in its order, drawn through `random`.
std::vector<std::string> drawn_list(source::ProxyPool& pool, SteppingRandom& random) {
  random.restart();
  std::optional<std::string> first = pool.get_proxy();
  if (!first) return {};
  std::vector<std::string> list = {*first};
  while (list.size() < random.last_count) list.push_back(pool.get_proxy().value());
  return list;
}

source::ProxyPoolSettings pool_settings(const Json& section) {
  return source::read_proxy_pool_settings(section);
}

Json file_settings(const std::string& path, Json proxies = Json::array()) {
  return {{"enabled", true},
          {"proxies", std::move(proxies)},
          {"proxy_source", "txt"},
          {"proxy_txt_path", path}};
}

class ProxyPoolTest : public ::testing::Test {
 protected:
  LogCapture log;
  FakeClock clock;
  SteppingRandom random;
  net::Transport& transport = net::default_transport();
  TempDir dir;
};

TEST_F(ProxyPoolTest, SwitchedOffPoolReadsNothingAndGivesNothing) {
  std::string path = dir.write("proxies.txt", "http://1.1.1.1:80\n");
  Json settings = file_settings(path, Json::array({"http://2.2.2.2:80"}));
  settings["enabled"] = false;
  source::ProxyPool pool(pool_settings(settings), clock, transport, random);
  EXPECT_FALSE(pool.get_proxy());
  EXPECT_EQ(drawn_list(pool, random), kNoProxies);
  EXPECT_TRUE(log.records().empty()) << "an enabled pool logs its gathering at once";
}

TEST_F(ProxyPoolTest, MissingSettingsMeanASwitchedOffPool) {
  for (const Json& settings : {Json(), Json::object()}) {
    source::ProxyPool pool(pool_settings(settings), clock, transport, random);
    EXPECT_FALSE(pool.get_proxy());
  }
  EXPECT_TRUE(log.records().empty());
}

TEST_F(ProxyPoolTest, EnabledWithoutSourcesStaysEmpty) {
  source::ProxyPool pool(pool_settings(Json{{"enabled", true}}), clock, transport, random);
  EXPECT_EQ(log.messages(Level::kInfo),
            std::vector<std::string>{"代理池更新完成，当前有 0 个代理"});
  clock.advance(7200);
  EXPECT_FALSE(pool.get_proxy());
  EXPECT_EQ(log.records().size(), 1u);
}

TEST_F(ProxyPoolTest, FileLinesAreTrimmedAndCommentsSkipped) {
  std::string path =
      dir.write("proxies.txt",
                "http://1.1.1.1:80\r\n\r\n# comment\n   # indented comment\n  2.2.2.2:3128  \r"
                "socks5://u:p@3.3.3.3:1080\n\n");
  source::ProxyPool pool(pool_settings(file_settings(path)), clock, transport, random);
  EXPECT_EQ(drawn_list(pool, random), (std::vector<std::string>{"http://1.1.1.1:80", "2.2.2.2:3128",
                                                                "socks5://u:p@3.3.3.3:1080"}));
  EXPECT_EQ(log.messages(Level::kInfo),
            (std::vector<std::string>{"从文件 " + path + " 成功加载 3 个代理",
                                      "代理池更新完成，当前有 3 个代理"}));
}

TEST_F(ProxyPoolTest, ConfiguredProxiesComeFirstWithoutDuplicates) {
  std::string path = dir.write("proxies.txt", "http://3.3.3.3:80\nhttp://1.1.1.1:80\n3.3.3.3:80\n");
  source::ProxyPool pool(
      pool_settings(file_settings(path, Json::array({"http://1.1.1.1:80", "http://2.2.2.2:80", 5,
                                                     nullptr, "http://1.1.1.1:80"}))),
      clock, transport, random);
  EXPECT_EQ(drawn_list(pool, random),
            (std::vector<std::string>{"http://1.1.1.1:80", "http://2.2.2.2:80", "http://3.3.3.3:80",
                                      "3.3.3.3:80"}));
  EXPECT_TRUE(log.has(Level::kInfo, "从文件 " + path + " 成功加载 3 个代理"));
}

TEST_F(ProxyPoolTest, ByteOrderMarkStaysInFrontOfTheFirstProxy) {
  std::string path = dir.write("proxies.txt", "\xEF\xBB\xBFhttp://1.1.1.1:80\n");
  source::ProxyPool pool(pool_settings(file_settings(path)), clock, transport, random);
  EXPECT_EQ(drawn_list(pool, random), std::vector<std::string>{"\xEF\xBB\xBFhttp://1.1.1.1:80"});
}

TEST_F(ProxyPoolTest, MissingFileLeavesTheConfiguredProxies) {
  std::string path = dir.path("absent.txt");
  source::ProxyPool pool(
      pool_settings(file_settings(path, Json::array({"http://1.1.1.1:80", "2.2.2.2:80"}))), clock,
      transport, random);
  EXPECT_EQ(drawn_list(pool, random).size(), 2u);
  EXPECT_EQ(log.messages(Level::kWarning),
            std::vector<std::string>{"代理文件 " + path + " 不存在"});
  EXPECT_EQ(log.messages(Level::kInfo),
            std::vector<std::string>{"代理池更新完成，当前有 2 个代理"});
}

TEST_F(ProxyPoolTest, UnreadableFilesGiveNoneOfTheirLines) {
  std::filesystem::create_directory(dir.path("folder"));
  std::string not_utf8 = dir.write("gbk.txt", "http://1.1.1.1:80\n\xB4\xFA\xC0\xED:80\n");
  for (const std::string& path : {dir.path("folder"), not_utf8}) {
    LogCapture capture;
    source::ProxyPool pool(pool_settings(file_settings(path, Json::array({"http://9.9.9.9:80"}))),
                           clock, transport, random);
    EXPECT_EQ(drawn_list(pool, random), std::vector<std::string>{"http://9.9.9.9:80"}) << path;
    std::vector<std::string> errors = capture.messages(Level::kError);
    ASSERT_EQ(errors.size(), 1u) << path;
    EXPECT_EQ(errors[0].rfind("从文件加载代理失败: ", 0), 0u) << errors[0];
    EXPECT_TRUE(capture.has(Level::kInfo, "代理池更新完成，当前有 1 个代理")) << path;
  }
}

TEST_F(ProxyPoolTest, OtherSourceKindsOrAnEmptyPathAddNothing) {
  std::string path = dir.write("proxies.txt", "http://1.1.1.1:80\n");
  Json capitals = file_settings(path);
  capitals["proxy_source"] = "TXT";
  Json empty_path = file_settings("");
  Json no_url = {{"enabled", true}, {"proxy_source", "api"}};
  for (const Json& settings : {capitals, empty_path, no_url}) {
    LogCapture capture;
    source::ProxyPool pool(pool_settings(settings), clock, transport, random);
    EXPECT_EQ(drawn_list(pool, random), kNoProxies);
    EXPECT_EQ(capture.records().size(), 1u) << settings.dump();
  }
}

TEST_F(ProxyPoolTest, EmptyListIsNeverGatheredAgain) {
  std::string path = dir.path("later.txt");
  source::ProxyPool pool(pool_settings(file_settings(path)), clock, transport, random);
  dir.write("later.txt", "http://1.1.1.1:80\n");
  clock.advance(7200);
  EXPECT_FALSE(pool.get_proxy());
  EXPECT_EQ(drawn_list(pool, random), kNoProxies);
}

TEST_F(ProxyPoolTest, OldListIsGatheredAgainOnTheNextDraw) {
  std::string path = dir.path("later.txt");
  Json settings = file_settings(path, Json::array({"http://1.1.1.1:80"}));
  settings["check_interval"] = 60;
  source::ProxyPool pool(pool_settings(settings), clock, transport, random);
  dir.write("later.txt", "http://2.2.2.2:80\n");

  clock.advance(59);
  pool.refresh_proxies();  // young and not empty: nothing happens
  clock.advance(1);
  EXPECT_EQ(pool.get_proxy(), "http://1.1.1.1:80");  // not more than the interval yet
  EXPECT_EQ(drawn_list(pool, random).size(), 1u);

  clock.advance(0.5);
  pool.get_proxy();
  EXPECT_EQ(drawn_list(pool, random),
            (std::vector<std::string>{"http://1.1.1.1:80", "http://2.2.2.2:80"}));
  EXPECT_EQ(log.count(Level::kInfo, "代理池更新完成，当前有 2 个代理"), 1);
}

TEST_F(ProxyPoolTest, ZeroIntervalGathersBeforeEveryDraw) {
  std::string path = dir.write("proxies.txt", "http://1.1.1.1:80\n");
  Json settings = file_settings(path);
  settings["check_interval"] = 0;
  source::ProxyPool pool(pool_settings(settings), clock, transport, random);
  clock.advance(0.5);
  pool.get_proxy();
  clock.advance(0.5);
  pool.get_proxy();
  EXPECT_EQ(log.count(Level::kInfo, "代理池更新完成，当前有 1 个代理"), 3);
}

TEST_F(ProxyPoolTest, DrawsEveryProxy) {
  source::ProxyPool pool(pool_settings(Json{{"enabled", true}, {"proxies", {"a:1", "b:2", "c:3"}}}),
                         clock, transport);
  std::set<std::string> drawn;
  for (int i = 0; i < 300; ++i) drawn.insert(*pool.get_proxy());
  EXPECT_EQ(drawn, (std::set<std::string>{"a:1", "b:2", "c:3"}));
}

TEST_F(ProxyPoolTest, SeveralThreadsDrawWhileTheListIsGatheredAgain) {
  std::string path = dir.write("proxies.txt", "http://1.1.1.1:80\nhttp://2.2.2.2:80\n");
  Json settings = file_settings(path);
  settings["check_interval"] = 0;
  source::ProxyPool pool(pool_settings(settings), clock, transport, random);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        clock.advance(1);
        EXPECT_TRUE(pool.get_proxy());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(drawn_list(pool, random).size(), 2u);
}

// Refused as the settings are read, before the pool gathers anything.
TEST_F(ProxyPoolTest, MalformedSettingsOfAnEnabledPoolAreRefused) {
  Json text_interval = {{"enabled", true}, {"check_interval", "60"}};
  Json null_interval = {{"enabled", true}, {"check_interval", nullptr}};
  Json array_proxy = {{"enabled", true}, {"proxies", Json::array({"a:1", Json::array()})}};
  Json object_proxy = {{"enabled", true}, {"proxies", Json::array({Json::object()})}};
  // The time-out of the endpoint it asks.
  Json text_timeout = {{"enabled", true},
                       {"proxy_source", "api"},
                       {"proxy_api_url", "http://p.test/"},
                       {"timeout", "10"}};
  for (Json settings : {text_interval, null_interval, array_proxy, object_proxy, text_timeout}) {
    EXPECT_THROW(pool_settings(settings), common::Fatal) << settings.dump();
    settings["enabled"] = false;
    EXPECT_NO_THROW({ source::ProxyPool pool(pool_settings(settings), clock, transport, random); })
        << settings.dump();
  }
}

class ProxyEndpointTest : public ProxyPoolTest {
 protected:
  Json endpoint_settings(const std::string& url) {
    return {{"enabled", true},
            {"proxies", Json::array({"http://1.1.1.1:80"})},
            {"proxy_source", "api"},
            {"proxy_api_url", url},
            {"timeout", 5}};
  }

  TestServer server;
};

TEST_F(ProxyEndpointTest, BodyLinesAreSplitAtLineFeeds) {
  Reply list;
  list.body = "http://2.2.2.2:80\r\n# comment\n\n 3.3.3.3:8080 \nhttp://1.1.1.1:80";
  server.serve("/proxies", list);
  std::string url = server.url("/proxies?count=3");
  source::ProxyPool pool(pool_settings(endpoint_settings(url)), clock, transport, random);
  EXPECT_EQ(drawn_list(pool, random),
            (std::vector<std::string>{"http://1.1.1.1:80", "http://2.2.2.2:80", "3.3.3.3:8080"}));
  EXPECT_EQ(log.messages(Level::kInfo),
            (std::vector<std::string>{"从API " + url + " 成功加载 3 个代理",
                                      "代理池更新完成，当前有 3 个代理"}));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("Referer"), "");
  EXPECT_EQ(server.requests()[0].header("Accept-Language"), "");
}

TEST_F(ProxyEndpointTest, CarriageReturnsAloneDoNotEndLines) {
  Reply list;
  list.body = "http://2.2.2.2:80\rhttp://3.3.3.3:80\r";
  server.serve("/proxies", list);
  source::ProxyPool pool(pool_settings(endpoint_settings(server.url("/proxies"))), clock, transport,
                         random);
  EXPECT_EQ(
      drawn_list(pool, random),
      (std::vector<std::string>{"http://1.1.1.1:80", "http://2.2.2.2:80\rhttp://3.3.3.3:80"}));
}

TEST_F(ProxyEndpointTest, RefusedListLeavesTheConfiguredProxies) {
  Reply refused;
  refused.status = 503;
  server.serve("/proxies", refused);
  source::ProxyPool pool(pool_settings(endpoint_settings(server.url("/proxies"))), clock, transport,
                         random);
  EXPECT_EQ(drawn_list(pool, random), std::vector<std::string>{"http://1.1.1.1:80"});
  EXPECT_EQ(log.messages(Level::kWarning),
            std::vector<std::string>{"从API获取代理失败，状态码: 503"});
  EXPECT_EQ(server.requests().size(), 1u);  // no retries outside the shared session
}

TEST_F(ProxyEndpointTest, RequestFailuresAreLogged) {
  std::string closed_url;
  {
    TestServer gone;
    closed_url = gone.url("/proxies");
  }
  for (const Json& settings : {endpoint_settings(closed_url)}) {
    LogCapture capture;
    source::ProxyPool pool(pool_settings(settings), clock, transport, random);
    EXPECT_EQ(drawn_list(pool, random), std::vector<std::string>{"http://1.1.1.1:80"});
    std::vector<std::string> errors = capture.messages(Level::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("从API获取代理失败: ", 0), 0u) << errors[0];
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProxyEndpointTest, ListIsAskedForOverTheGivenTransportAsAShortAnswer) {
  FaultTransport faulty;
  faulty.fail(1, net::ErrorKind::kConnect);
  source::ProxyPool pool(pool_settings(endpoint_settings("http://proxies.test/list")), clock,
                         faulty, random);
  EXPECT_EQ(drawn_list(pool, random), std::vector<std::string>{"http://1.1.1.1:80"});
  EXPECT_EQ(log.messages(Level::kError),
            std::vector<std::string>{"从API获取代理失败: injected fault in exchange 1"});
  ASSERT_EQ(faulty.requests().size(), 1u);  // no retries outside the shared session
  EXPECT_EQ(faulty.requests()[0].max_body_bytes, net::kReplyBodyLimit);
}

}  // namespace
