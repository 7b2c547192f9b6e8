#include "source/browser_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

TEST(BrowserIdentityTest, RandomUserAgentDrawsEachOfTheFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 400; ++i) {
    std::string agent = source::random_user_agent(common::system_random());
    EXPECT_NE(std::find(source::kUserAgents.begin(), source::kUserAgents.end(), agent),
              source::kUserAgents.end())
        << agent;
    seen.insert(agent);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(BrowserIdentityTest, BaseUrlKeepsTheNetworkLocationAsWritten) {
  const std::string fallback(source::kFallbackReferer);
  struct Case {
    const char* url;
    std::string expected;
  } cases[] = {
      {"https://api.example.com/api.php/provide/vod/?ac=list", "https://api.example.com"},
      {"HTTP://Api.Example.com:8080/x", "http://Api.Example.com:8080"},
      {"http://user:secret@feed.test:81/p?q#f", "http://user:secret@feed.test:81"},
      {"http://feed.test?ac=list", "http://feed.test"},
      {"http://feed.test#top", "http://feed.test"},
      {"http://[::1]:8080/feed", "http://[::1]:8080"},
      {"//feed.test/x", "://feed.test"},
      {"feed.test/api.php", "://"},
      {"localhost:8080/feed", "localhost://"},
      {"", "://"},
      {"http://[::1/feed", fallback},
      {"http://::1]/feed", fallback},
      {"http://host/[path", "http://host"},
  };
  for (const auto& c : cases) EXPECT_EQ(source::base_url(c.url), c.expected) << c.url;
}

}  // namespace
