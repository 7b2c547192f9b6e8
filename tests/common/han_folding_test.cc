#include "common/han_folding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HanFoldingTest, TraditionalCharactersBecomeSimplified) {
  const struct {
    std::string text;
    std::string folded;
  } cases[] = {
      {"連續劇", "连续剧"},           {"臺灣劇", "台湾剧"},
      {"動畫 紀錄片", "动画 纪录片"}, {"电视剧", "电视剧"},  // simplified already
      {"Drama 1080P", "Drama 1080P"},                        // ASCII as it is
      {"綜藝Show", "综艺Show"},       {"", ""},
      {"劇\xff", "剧\xEF\xBF\xBD"},  // a byte that is not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(common::fold_traditional(c.text), c.folded) << c.text;
}

}  // namespace
