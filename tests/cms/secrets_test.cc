/*
 * Checks that a mask built from a password replaces its raw, form-encoded and escaped spellings
 * with asterisks while the text around them survives.
 */
#include "cms/secrets.h"

#include <gtest/gtest.h>

#include "cms/form_encoding.h"

namespace {

TEST(SecretMaskTest, HidesThePasswordInEveryFormItWasSentIn) {
  const std::string key = "Pass+Word%2024!xyz";
  for (bool double_encode : {true, false}) {
    // When double_encode is false, sent equals key, so the four forms below shrink to two distinct
    // ones.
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

TEST(SecretMaskTest, EmptyPasswordHidesNothing) {
  // An empty search string matches at every position, so it has to leave the text unchanged.
  EXPECT_EQ(cms::SecretMask("", true)("pass=&x=1"), "pass=&x=1");
}

}  // namespace
