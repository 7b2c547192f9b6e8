/*
 * Checks how an operator's configuration is combined with the one from an update package. Each
 * test parses two JSON texts, merges them and compares the dumped text, so member order counts as
 * well as values. Operator values stay, nulls are filled, arrays gain what they lack, and new
 * members go to the end.
 */
#include "service/config_merge.h"

#include <gtest/gtest.h>

namespace {

using common::Json;

TEST(MergeConfigsTest, OperatorValuesWinAndThePackageOnlyAdds) {
  Json current = Json::parse(R"({"a": 1, "b": null, "list": [1, 2], "obj": {"x": 1}})");
  Json incoming =
      Json::parse(R"({"a": 2, "b": 3, "c": 4, "list": [2, 3], "obj": {"x": 2, "y": 5}})");
  Json merged = service::merge_configs(current, incoming);
  // dump() shows the member order, which the comparison of values would not.
  EXPECT_EQ(merged.dump(), R"({"a":1,"b":3,"list":[1,2,3],"obj":{"x":1,"y":5},"c":4})");
}

// Inside an object only null counts as unset: an empty text, 0 and false are operator choices and
// stay. The empty list still gains 7, because arrays are combined. Where the two types differ, the
// operator's value stays whole.
TEST(MergeConfigsTest, EmptyOperatorValuesAndOtherTypesStay) {
  Json current = Json::parse(
      R"({"text": "", "zero": 0, "off": false, "list": [], "kind": "a", "obj": {"k": 1}, "arr": [1]})");
  Json incoming = Json::parse(
      R"({"text": "x", "zero": 9, "off": true, "list": [7], "kind": ["a"], "obj": "flat", "arr": {"k": 1}})");
  EXPECT_EQ(service::merge_configs(current, incoming).dump(),
            R"({"text":"","zero":0,"off":false,"list":[7],"kind":"a","obj":{"k":1},"arr":[1]})");
}

// Elements are compared by value, so 1.0 equals the 1 already there and is not added. The second
// "y" is dropped because the first one has been added by then.
TEST(MergeConfigsTest, ArraysGainEachMissingElementOnce) {
  Json current = Json::parse(R"({"list": [1, {"a": 1}, "x"]})");
  Json incoming = Json::parse(R"({"list": [1.0, {"a": 1}, "y", "y", [2], {"a": 2}]})");
  EXPECT_EQ(service::merge_configs(current, incoming)["list"].dump(),
            R"([1,{"a":1},"x","y",[2],{"a":2}])");
}

TEST(MergeConfigsTest, NestedObjectsMergeAtEveryDepth) {
  Json current = Json::parse(R"({"site": {"db": {"host": "h", "port": null}}})");
  Json incoming =
      Json::parse(R"({"site": {"db": {"host": "new", "port": 3306, "user": "u"}, "tls": true}})");
  EXPECT_EQ(service::merge_configs(current, incoming).dump(),
            R"({"site":{"db":{"host":"h","port":3306,"user":"u"},"tls":true}})");
}

// At the top level an empty current value gives way to the incoming one, and that includes 0,
// which would stay as a member of an object. A non-empty value is kept even when the types differ.
TEST(MergeConfigsTest, TopLevelValuesOfAnyKind) {
  struct Case {
    const char* current;
    const char* incoming;
    const char* expected;
  } cases[] = {
      {"null", R"({"a": 1})", R"({"a":1})"}, {"{}", R"({"a": 1})", R"({"a":1})"},
      {"[1]", R"({"a": 1})", "[1]"},         {"[]", R"({"a": 1})", R"({"a":1})"},
      {R"({"a": 1})", "[2]", R"({"a":1})"},  {"0", "5", "5"},
      {R"("keep")", "null", R"("keep")"},    {R"({"a": 1})", "{}", R"({"a":1})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service::merge_configs(Json::parse(c.current), Json::parse(c.incoming)).dump(),
              c.expected)
        << c.current << " + " << c.incoming;
  }
}

}  // namespace
