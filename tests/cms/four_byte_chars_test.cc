#include "cms/four_byte_chars.h"

#include <gtest/gtest.h>

namespace {

TEST(FourByteCharsTest, RemovesOnlyCharactersOutsideTheBasicPlaneAndNamesTheirFields) {
  struct Case {
    cms::Form form;
    cms::Form stripped;
    std::size_t removed;
    std::vector<std::string> fields;
  } cases[] = {
      {{{"vod_name", "笑😀"}, {"vod_blurb", "简介"}},
       {{"vod_name", "笑"}, {"vod_blurb", "简介"}},
       1,
       {"vod_name"}},
      // A rare ideograph of plane 2 and two emoji in a row; 3-byte text stays.
      {{{"vod_name", "𠀀字"}, {"vod_content", "a😀😀b€"}},
       {{"vod_name", "字"}, {"vod_content", "ab€"}},
       3,
       {"vod_name", "vod_content"}},
      {{{"vod_name", "普通标题"}}, {{"vod_name", "普通标题"}}, 0, {}},
      // A lead byte without its continuation bytes goes as well.
      {{{"vod_name", std::string("x\xF0\x9F")}}, {{"vod_name", "x"}}, 1, {"vod_name"}},
  };
  for (auto& c : cases) {
    cms::Form form = c.form;
    cms::StrippedChars stripped = cms::strip_four_byte_chars(form);
    EXPECT_EQ(form, c.stripped) << c.form[0].second;
    EXPECT_EQ(stripped.removed, c.removed) << c.form[0].second;
    EXPECT_EQ(stripped.fields, c.fields) << c.form[0].second;
  }
}

// The check looks at eight bytes at a time: a 4-byte character is found at
// every offset, and bytes near it (3-byte text, 0xF5 and above) are not one.
TEST(FourByteCharsTest, FindsAFourByteCharacterAtAnyOffset) {
  const std::string emoji = "😀";
  for (std::size_t offset = 0; offset < 20; ++offset) {
    std::string value = std::string(offset, 'a') + emoji + "简介";
    EXPECT_TRUE(cms::holds_four_byte_chars({{"vod_name", "标题"}, {"vod_content", value}}))
        << offset;
  }
  for (const std::string value : {"", "普通标题€ and a longer plain tail",
                                  "ab\xF5\xFF\xEF\xBF\xBF"
                                  "cdefgh"}) {
    EXPECT_FALSE(cms::holds_four_byte_chars({{"vod_content", value}})) << value;
  }
}

}  // namespace
