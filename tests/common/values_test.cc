#include "common/values.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace {

using common::Json;

TEST(ValuesTest, SetAndEmptyFollowTheValueKind) {
  for (const char* empty : {"null", "false", "0", "0.0", "\"\"", "[]", "{}"}) {
    EXPECT_FALSE(common::is_set(Json::parse(empty))) << empty;
  }
  for (const char* set : {"true", "1", "-1", "0.5", "\"false\"", "\" \"", "[0]", "{\"a\":null}"}) {
    EXPECT_TRUE(common::is_set(Json::parse(set))) << set;
  }
}

TEST(ValuesTest, IntegerConversion) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"7", 7},
      {"3.9", 3},
      {"-3.9", -3},
      {"true", 1},
      {"false", 0},
      {"\" 42 \"", 42},
      {"\"+5\"", 5},
      {"\"-5\"", -5},
      {"\"4.0\"", {}},
      {"\"abc\"", {}},
      {"\"\"", {}},
      {"null", {}},
      {"[1]", {}},
      {"{}", {}},
      {"\"1 2\"", {}},
      {"1e300", {}},
      {"\"99999999999999999999\"", {}},
      {"\"\\u30004\\u3000\"", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::to_integer(Json::parse(c.json)), c.expected) << c.json;
  }
}

TEST(ValuesTest, RealConversionAcceptsNumbersAndNumericTexts) {
  EXPECT_EQ(common::to_real(Json("1")), 1.0);
  EXPECT_EQ(common::to_real(Json(" 0.5 ")), 0.5);
  EXPECT_EQ(common::to_real(Json(2)), 2.0);
  EXPECT_FALSE(common::to_real(Json("abc")));
  EXPECT_FALSE(common::to_real(Json()));
  EXPECT_FALSE(common::to_real(Json::array()));
}

TEST(ValuesTest, TextFormOfMessageValues) {
  EXPECT_EQ(common::text_form(Json("电影")), "电影");
  EXPECT_EQ(common::text_form(Json(12)), "12");
  EXPECT_EQ(common::text_form(Json(true)), "True");
  EXPECT_EQ(common::text_form(Json(false)), "False");
  EXPECT_EQ(common::text_form(Json()), "None");
  EXPECT_EQ(common::text_form(Json(1.0)), "1.0");
  EXPECT_EQ(common::text_form(Json(3.9)), "3.9");
  EXPECT_EQ(common::text_form(Json::parse(R"(["a", 1, null])")), "['a', 1, None]");
  EXPECT_EQ(common::text_form(Json::parse(R"({"电影": 1, "电视剧": 2})")),
            "{'电影': 1, '电视剧': 2}");
  EXPECT_EQ(common::text_form(Json::parse(R"({"k": "it's"})")), "{'k': \"it's\"}");
}

TEST(TextTest, UnicodeLowerAndTrim) {
  EXPECT_EQ(common::to_lower("ＡBC电影"), "ａbc电影");
  EXPECT_EQ(common::to_lower("ÄÖÜ"), "äöü");
  EXPECT_EQ(common::trim("\u3000 动作 \t\n"), "动作");
  EXPECT_EQ(common::trim("\u00a0x\u2003"), "x");
  EXPECT_EQ(common::trim("   "), "");
  EXPECT_EQ(common::trim("\xff a"), "\xff a");
}

TEST(TextTest, SplitKeepsEmptyPieces) {
  EXPECT_EQ(common::split("a,,b,", ","), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(common::first_chars("电影abc", 2), "电影");
  EXPECT_EQ(common::valid_utf8("a\xffz"), "a\xEF\xBF\xBDz");
}

}  // namespace
