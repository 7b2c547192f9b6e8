#include "cms/form_encoding.h"

#include <gtest/gtest.h>

#include "support/maccms_fixtures.h"

namespace {

using maccms_fixtures::as_stored;
using maccms_fixtures::decode_body;

std::string field(const cms::Form& form, const std::string& name) {
  for (const auto& [key, value] : form) {
    if (key == name) return value;
  }
  return "<missing>";
}

TEST(FormEncodingTest, EncodesLikeABrowserForm) {
  // A blank becomes '+', so a real plus sign has to become %2B; 中 is escaped as its three UTF-8
  // bytes.
  EXPECT_EQ(cms::form_encode("a b+c%d&e=中"), "a+b%2Bc%25d%26e%3D%E4%B8%AD");
  EXPECT_EQ(cms::form_encode("Az09-_.~"), "Az09-_.~");
}

TEST(FormEncodingTest, DoubleEncodedValuesArriveAsSentAtASiteThatDecodesTwice) {
  cms::Form sent = maccms_fixtures::request_fields("receive_encoding_plus_percent_emoji");
  EXPECT_EQ(as_stored(decode_body(cms::encode_form(sent, true))), sent);
}

TEST(FormEncodingTest, PlainEncodingIsCorruptedAsTheCapturedSiteStoredIt) {
  cms::Form sent = maccms_fixtures::request_fields("receive_encoding_plus_percent_emoji");
  cms::Form stored = as_stored(decode_body(cms::encode_form(sent, false)));
  // The stored row of the capture (its emoji lost to the site's 3-byte tables).
  std::string row = maccms_fixtures::read_fixture("receive_encoding_plus_percent_emoji.db");
  // The newline ends the search text, so the stored value must match to its end and not just as a
  // prefix.
  EXPECT_NE(row.find("vod_play_url: " + field(stored, "vod_play_url") + "\n"), std::string::npos);
  EXPECT_EQ(field(stored, "vod_play_url"),
            "正片$https://example.test/rg/a b.m3u8?x=1 2&y=中&z=50%");
  // Compared with a literal because the captured row no longer holds the emoji.
  EXPECT_EQ(field(stored, "vod_name"), "C  入门 100%好看 😀");
}

TEST(FormEncodingTest, BodyIsStandardFormEncodingInFieldOrder) {
  cms::Form form{{"pass", "p"}, {"vod_name", "C++ 入门"}, {"vod_play_url", "a%20b&c=d"}};
  EXPECT_EQ(cms::encode_form(form, false),
            "pass=p&vod_name=C%2B%2B+%E5%85%A5%E9%97%A8&vod_play_url=a%2520b%26c%3Dd");
  // With double encoding '+' goes to %2B and then %252B, and the '%' of "%20" goes to %25 and then
  // %2525. Blank, '&' and '=' are encoded once, as a second decoding leaves them alone.
  EXPECT_EQ(cms::encode_form(form, true),
            "pass=p&vod_name=C%252B%252B+%E5%85%A5%E9%97%A8&vod_play_url=a%252520b%26c%3Dd");
  EXPECT_EQ(cms::encode_form({}, true), "");
}

// The body encodes each value in one pass; it must equal escaping for the
// second decoding and then encoding, for every byte.
TEST(FormEncodingTest, BodyValueIsTheEscapedValueEncoded) {
  std::string every_byte;
  // Starts at the zero byte, and from 128 up the cast gives negative values where char is signed;
  // the encoder must handle both.
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  for (bool double_encode : {false, true}) {
    std::string sent = double_encode ? cms::escape_for_second_decoding(every_byte) : every_byte;
    EXPECT_EQ(cms::encode_form({{"k", every_byte}}, double_encode), "k=" + cms::form_encode(sent))
        << double_encode;
  }
}

// Every byte of many fields at its widest escape, names too: the body's
// room must hold each field's "=" and the "&" between them besides.
TEST(FormEncodingTest, ManyFieldsEscapedAtTheirWidestFitTheBody) {
  const std::string field =
      cms::form_encode("%") + "=" + cms::form_encode(cms::escape_for_second_decoding("%%"));
  cms::Form form;
  std::string expected;
  // More than a thread keeps room for: the body gets room of its own.
  for (int i = 0; i < 6000; ++i) {
    form.emplace_back("%", "%%");
    if (i > 0) expected += '&';
    expected += field;
  }
  EXPECT_EQ(cms::encode_form(form, true), expected);
}

TEST(FormEncodingTest, SecondDecodingEscapeTouchesOnlyPercentAndPlus) {
  // Just the '%' of "%2B" is escaped, giving "%252B"; the bare '+' becomes "%2B". Escaping a value
  // twice would therefore change it again.
  EXPECT_EQ(cms::escape_for_second_decoding("%2B+ 中&="), "%252B%2B 中&=");
  EXPECT_EQ(cms::escape_for_second_decoding(""), "");
}

}  // namespace
