/*
 * Checks that a password is replaced with ****** wherever a text repeats it, in the spellings used
 * for sending and in those a site may answer with. A mask is built once from the password and the
 * choice of double encoding, then called like a function on each text, and what surrounds the
 * password must come through unchanged.
 */
#include "cms/secrets.h"

#include <gtest/gtest.h>

#include "cms/form_encoding.h"

namespace {

TEST(SecretMaskTest, HidesThePasswordInEveryFormItWasSentIn) {
  const std::string key = "Pass+Word%2024!xyz";
  for (bool double_encode : {true, false}) {
    // With double encoding the sent value is an escaped form of the key, so both are tried, each
    // raw and form-encoded.
    std::string sent = double_encode ? cms::escape_for_second_decoding(key) : key;
    cms::SecretMask mask(key, double_encode);
    for (const std::string& form : {key, sent, cms::form_encode(sent), cms::form_encode(key)}) {
      std::string masked = mask("before pass=" + form + "&after");
      EXPECT_EQ(masked.find(form), std::string::npos) << form;
      EXPECT_EQ(masked.rfind("before pass=", 0), 0u) << form;
      EXPECT_NE(masked.find("******&after"), std::string::npos) << form;
    }
  }
}

// The forms a site's page or message may echo it in.
TEST(SecretMaskTest, HidesThePasswordAsASiteMayEchoIt) {
  const cms::SecretMask mask("a/b&c'd\"e<f>g", false);
  for (const char* echoed : {
           "a/b&c'd\"e<f>g",                         // raw
           "a%2Fb%26c%27d%22e%3Cf%3Eg",              // URL-encoded
           "a%252Fb%2526c%2527d%2522e%253Cf%253Eg",  // twice
           "a/b&amp;c&#039;d&quot;e&lt;f&gt;g",      // htmlspecialchars
           "a/b&amp;c&#39;d&quot;e&lt;f&gt;g",       // the other apostrophe
           R"(a/b&c'd\"e<f>g)",                      // in a JSON string
           R"(a\/b&c'd\"e<f>g)",                     // with \/
       }) {
    // Full equality shows that each spelling is replaced as one piece, with one row of stars and
    // no remnant.
    EXPECT_EQ(mask(std::string("[") + echoed + "]"), "[******]") << echoed;
  }
}

TEST(SecretMaskTest, EmptyPasswordHidesNothing) {
  EXPECT_EQ(cms::SecretMask("", true)("pass=&x=1"), "pass=&x=1");
}

}  // namespace
