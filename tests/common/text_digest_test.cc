#include "common/text_digest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace common {
namespace {

TEST(TextDigestTest, EqualTextsShareADigestAndNearTextsDoNot) {
  const std::string url = "http://feed.example/api.php/provide/vod/?ac=videolist&pg=";
  EXPECT_EQ(digest_of(url + "12"), digest_of(url + "12"));

  // Page URLs differ in a digit or two at the end; none may share a digest.
  std::vector<std::string> texts = {"", " ", "a", "A", url, url + "1", url + "12", url + "21"};
  for (int page = 100; page < 1100; ++page) texts.push_back(url + std::to_string(page));
  std::set<TextDigest> digests;
  std::set<std::size_t> hashes;
  for (const std::string& text : texts) {
    TextDigest digest = digest_of(text);
    digests.insert(digest);
    hashes.insert(TextDigestHash{}(digest));
  }
  EXPECT_EQ(digests.size(), texts.size());
  EXPECT_EQ(hashes.size(), texts.size());
}

}  // namespace
}  // namespace common
