#include "common/url_password.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlPasswordTest, PasswordOfTheUserInformationIsFoundAndMasked) {
  struct Case {
    const char* url;
    const char* password;
    const char* shown;
  } cases[] = {
      {"http://user:secret@10.0.0.1:8080", "secret", "http://user:***@10.0.0.1:8080"},
      {"socks5://u:p@ss@proxy.test:1080/", "p@ss", "socks5://u:***@proxy.test:1080/"},
      {"user:secret@10.0.0.1:8080", "secret", "user:***@10.0.0.1:8080"},
      {"http://user@10.0.0.1:8080", "", "http://user@10.0.0.1:8080"},
      {"http://user:@10.0.0.1:8080", "", "http://user:@10.0.0.1:8080"},
      {"http://10.0.0.1:8080", "", "http://10.0.0.1:8080"},
      {"10.0.0.1:8080", "", "10.0.0.1:8080"},
      {"http://10.0.0.1:8080/a:b@c", "", "http://10.0.0.1:8080/a:b@c"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::url_password(c.url), c.password) << c.url;
    EXPECT_EQ(common::mask_url_password(c.url), c.shown) << c.url;
  }
}

}  // namespace
