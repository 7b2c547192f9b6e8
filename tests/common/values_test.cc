#include "common/values.h"

#include <gtest/gtest.h>

#include <limits>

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
      // Reals beyond the 64-bit range are held at its ends.
      {"1e300", std::numeric_limits<std::int64_t>::max()},
      {"-1e30", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775807.0", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854774784.0", 9223372036854774784},
      {"-9223372036854775808.0", std::numeric_limits<std::int64_t>::min()},
      {"\"99999999999999999999\"", {}},
      {"18446744073709551615", {}},
      {"\"\\u30004\\u3000\"", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::to_integer(Json::parse(c.json)), c.expected) << c.json;
  }
}

TEST(ValuesTest, IntegerConversionOfRealsThatAreNoNumbers) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(common::to_integer(Json(kInfinity)), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(common::to_integer(Json(-kInfinity)), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(common::to_integer(Json(std::numeric_limits<double>::quiet_NaN())), std::nullopt);
}

TEST(ValuesTest, SaturatingArithmetic) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t a, b, sum, difference;
  } cases[] = {
      {2, 3, 5, -1},          {kMax, 1, kMax, kMax - 1},
      {kMax, kMax, kMax, 0},  {kMin, -1, kMin, kMin + 1},
      {kMin, kMax, -1, kMin}, {0, kMin, kMin, kMax},
      {-1, kMin, kMin, kMax}, {kMax, kMin, -1, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(common::saturating_sub(c.a, c.b), c.difference) << c.a << " - " << c.b;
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
  EXPECT_EQ(common::valid_utf8("电影 \u00e9 ok"), "电影 \u00e9 ok");
  for (const char* valid : {"", "abc", "电影\u00e9", "\xF0\x9F\x8E\xAC"}) {
    EXPECT_TRUE(common::is_valid_utf8(valid)) << valid;
  }
  for (const char* invalid :
       {"a\xffz", "\xe7\x94", "\xC0\xAF", "\xED\xA0\x80", "x\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(common::is_valid_utf8(invalid)) << invalid;
  }
}

TEST(TextTest, EscapeControlsMakesEveryControlVisible) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"a\nb\r\tc", R"(a\nb\r\tc)"},
      {std::string("\0\x01\x1b[0m\x1f\x7f", 8), R"(\x00\x01\x1b[0m\x1f\x7f)"},
      {"\u0080\u0085\u009b\u009f\u00a0", R"(\u0080\u0085\u009b\u009f)"
                                         "\u00a0"},
      {"\x9b\xff\xe7\x94", R"(\x9b\xff\xe7\x94)"},
      {"ends \xC2", R"(ends \xc2)"},
      {"电影 \\n\\ \" ' ~", "电影 \\n\\ \" ' ~"},
      {"", ""},
      // Long texts are scanned eight bytes at a time: a control anywhere in
      // a word or past the last whole word, a C1 control across two words.
      {"0123456789abcde\x1f", R"(0123456789abcde\x1f)"},
      {"01234\x7f"
       "6789abcdefgh",
       R"(01234\x7f6789abcdefgh)"},
      {"0123456\u0085789", R"(0123456\u0085789)"},
      {"0123456\u00b7\u00b7 \u00a9 ok", "0123456\u00b7\u00b7 \u00a9 ok"},
      {"电影电影电影电影 \xff", R"(电影电影电影电影 \xff)"},
      {"一二三四五六七八九十", "一二三四五六七八九十"},
  };
  for (const auto& c : cases) {
    std::string out = "> ";
    common::append_escaped_controls(out, c.text);
    EXPECT_EQ(out, "> " + c.expected) << c.text;
  }
}

}  // namespace
