/*
 * Holds the project's JSON readers to the JSON library's own results and to fixed limits on depth,
 * width and number size. parse_json throws a failure with a kind and a message, try_parse_json
 * returns false, and read_json_fast may also decline valid text; a target value must stay
 * unchanged when it is not filled. Json::parse supplies the expected value wherever the text is
 * acceptable. The last tests cover MemberIndex, a lookup of members by name built over a finished
 * object.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <string>

#include "common/json_fast.h"
#include "common/json_members.h"
#include "support/files.h"
#include "support/thrown_failure.h"

namespace {

using common::Json;
using testing_support::thrown_failure;

// Depth 3 gives "[[[]]]". The text is built flat, without recursion, so very large depths cost
// only memory.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// {"k0": 0, "k1": 1, ...} with `count` members whose keys share a long prefix.
std::string wide_object(std::size_t count, const std::string& prefix = "k") {
  // Each value equals the number in its key, so a lookup that lands on the wrong member is seen
  // from the value. The text ends in "}", which callers replace to add more members.
  std::string text = "{";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += '"' + prefix + std::to_string(i) + "\":" + std::to_string(i);
  }
  return text + "}";
}

TEST(JsonTest, ReadsAsTheLibraryDoes) {
  std::string wide_with_repeats = wide_object(40, std::string(300, 'x'));
  // Turning the closing brace into a comma reopens the object, so that repeated keys can follow
  // the first forty.
  wide_with_repeats.back() = ',';
  wide_with_repeats.append("\"")
      .append(300, 'x')
      .append("3\": \"again\", \"")
      .append(300, 'x')
      .append("39\": [1, {\"k0\": 5, \"k0\": 6}], \"new\": null}");
  // A thousand members and then repeats of the first, a middle and the last key check that repeats
  // are still found in a much larger object.
  std::string wider_with_repeats = wide_object(1000);
  wider_with_repeats.back() = ',';
  wider_with_repeats += R"("k0": "first again", "k517": [], "k999": {}, "k1000": 1})";
  for (const std::string& text :
       {std::string(R"({"b": 1, "a": [true, false, null, -2, 3.5, 18446744073709551615, "t"]})"),
        std::string(R"({"a": 1, "b": 2, "a": {"c": 3}})"), std::string(R"("plain")"),
        std::string(" [ {} , [] ] "), wide_with_repeats, wider_with_repeats,
        nested_arrays(common::kMaxJsonDepth)}) {
    // For a repeated key the last value wins: {"a": 1, "b": 2, "a": {"c": 3}} keeps two members,
    // with a as {"c": 3}. Comparing the dumps also covers the order of members.
    Json expected = Json::parse(text);
    EXPECT_EQ(common::parse_json(text).dump(), expected.dump()) << text.substr(0, 60);
    Json out;
    ASSERT_TRUE(common::try_parse_json(text, out)) << text.substr(0, 60);
    EXPECT_EQ(out.dump(), expected.dump()) << text.substr(0, 60);
  }
}

TEST(JsonTest, SyntaxFaultsAndByteOrderMark) {
  // A trailing comma, a byte order mark, a second value after the first and empty text are all
  // syntax faults. The mark is not skipped.
  for (const std::string& text : {std::string(R"({"a": 1,})"), std::string("\xEF\xBB\xBF{}"),
                                  std::string("[1] [2]"), std::string("")}) {
    auto failure = thrown_failure([&] { common::parse_json(text); });
    ASSERT_TRUE(failure) << text;
    EXPECT_EQ(failure->kind(), common::FailureKind::kSyntax) << text;
    EXPECT_EQ(failure->message().rfind("不是有效的JSON: ", 0), 0u) << failure->message();
    // The starting value makes any write to the target before a failure visible.
    Json out = "untouched";
    EXPECT_FALSE(common::try_parse_json(text, out)) << text;
    EXPECT_EQ(out, "untouched");
  }
  // The number is well formed but too large for a double, so the kind is kLimit and the message
  // quotes the number as written.
  auto too_large = thrown_failure([] { common::parse_json("[1e500]"); });
  ASSERT_TRUE(too_large);
  EXPECT_EQ(too_large->kind(), common::FailureKind::kLimit);
  EXPECT_EQ(too_large->message(), "JSON中的数字 1e500 超出范围");
}

// Every kind of deep text, closed or not, with the deep member first or last:
// refused at the limit without building anything deeper, so even a million
// levels neither exhaust the stack nor take long.
TEST(JsonTest, NestingBeyondTheLimitIsRefused) {
  const std::size_t limit = common::kMaxJsonDepth;
  // Each round opens an object and an array, so this text is two million levels deep and never
  // closed.
  std::string deep_member;
  for (std::size_t i = 0; i < 1'000'000; ++i) deep_member += "{\"a\":[";
  // The outer object is a level too: with a limit of 1000, its 1000 brackets reach level 1001, one
  // too many.
  std::string deep_object_last = "{\"first\": 1, \"list\": " + std::string(limit, '[');
  for (const std::string& text : {nested_arrays(limit + 1), std::string(1'000'000, '['),
                                  nested_arrays(1'000'000), deep_member, deep_object_last}) {
    auto failure = thrown_failure([&] { common::parse_json(text); });
    ASSERT_TRUE(failure) << text.size();
    // Several of these texts are also unclosed. The kind must still be kLimit, which shows that
    // reading stops at the depth limit before the missing end is noticed.
    EXPECT_EQ(failure->kind(), common::FailureKind::kLimit);
    EXPECT_EQ(failure->message(), "JSON的嵌套超过 1000 层，无法读取");
    Json out;
    EXPECT_FALSE(common::try_parse_json(text, out)) << text.size();
  }
}

TEST(JsonTest, ObjectsWiderThanTheLimitAreRefused) {
  const std::size_t limit = common::kMaxJsonMembers;
  // Exactly the limit is accepted; one member more is refused below.
  EXPECT_EQ(common::parse_json(wide_object(limit)).size(), limit);
  // Repeated keys count as members read: a flood of one key is refused too.
  std::string one_key_flood = "{";
  // Counting from 0 up to and including the limit writes one member too many, although the
  // finished object would hold a single key.
  for (std::size_t i = 0; i <= limit; ++i) one_key_flood += std::string(i ? "," : "") + "\"k\":1";
  one_key_flood += "}";
  for (const std::string& text :
       {wide_object(limit + 1), "[{}, " + wide_object(limit + 1) + "]", one_key_flood}) {
    auto failure = thrown_failure([&] { common::parse_json(text); });
    ASSERT_TRUE(failure) << text.substr(0, 40);
    // Excess width is reported as kSyntax, unlike excess depth, which is kLimit. Code that
    // branches on the kind sees the two differently.
    EXPECT_EQ(failure->kind(), common::FailureKind::kSyntax);
    EXPECT_EQ(failure->message(), "JSON对象的成员超过 10000 个，无法读取");
    Json out;
    EXPECT_FALSE(common::try_parse_json(text, out));
  }
}

// The same kinds all the way down: Json's == takes the integer 5 and the
// unsigned 5 as equal, but code that switches on the kind does not.
::testing::AssertionResult same_kinds_and_values(const Json& a, const Json& b) {
  // Checked before anything else and again at each level, because the comparison of values further
  // down would let a differing number kind pass.
  if (a.type() != b.type()) {
    return ::testing::AssertionFailure()
           << a.type_name() << " " << a.dump() << " against " << b.type_name() << " " << b.dump();
  }
  if (a.is_array() || a.is_object()) {
    // Equal sizes are required first: the loop tests only the right iterator for its end, and the
    // left one would otherwise run past its own.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.dump() << " / " << b.dump();
    auto left = a.begin();
    for (auto right = b.begin(); right != b.end(); ++left, ++right) {
      // Iterators have a key only over objects, so the kind is tested before key() is called.
      if ((a.is_object() && left.key() != right.key())) {
        return ::testing::AssertionFailure() << "key " << left.key() << " / " << right.key();
      }
      // The innermost mismatch is passed up unchanged, so the message shows the small differing
      // part and not the whole document.
      if (auto same = same_kinds_and_values(*left, *right); !same) return same;
    }
    return ::testing::AssertionSuccess();
  }
  if (a != b) return ::testing::AssertionFailure() << a.dump() << " / " << b.dump();
  return ::testing::AssertionSuccess();
}

// The fast reader may only answer when its value is the library's own, kinds
// included; everything else goes back to the library's reader.
TEST(JsonTest, FastReaderBuildsExactlyWhatTheLibraryBuildsOrLeavesTheText) {
  std::string wide_with_repeats = wide_object(100);
  wide_with_repeats.back() = ',';
  wide_with_repeats += R"("k7": "again", "k99": [], "new": {"k0": 1, "k0": 2}})";
  struct Case {
    std::string text;
    // False means only that the fast reader must decline. Some of those texts, such as "-0", a
    // thirty-digit integer or a string beyond kFastJsonLimit, are valid JSON for the library.
    bool fast;  // the fast reader answers
  } cases[] = {
      {R"({"b": 1, "a": [true, false, null, -2, 3.5, 18446744073709551615, "t"]})", true},
      {R"({"a": 1, "b": 2, "a": {"c": 3}})", true},
      {wide_with_repeats, true},
      {"[0, 7, -1, 1.0, 1e2, 0.1, 5e-324, 1.7976931348623157e308, -0.5]", true},
      {"[9223372036854775807, 9223372036854775808, -9223372036854775808]", true},
      {R"(["\u00e9\ud83c\udfac\u0000", "\" \\ \/ \b \f \n \r \t", "电影"])", true},
      {nested_arrays(common::kMaxJsonDepth), true},
      // Read otherwise, or refused, by the library.
      {R"(["2024-01-05", -0.0, {"a-0": -0.5}])", true},
      {"-0", false},
      {"[1, -0]", false},
      {R"({"a": -0})", false},
      {"123456789012345678901234567890", false},
      {"[1e500]", false},
      {nested_arrays(common::kMaxJsonDepth + 1), false},
      {wide_object(common::kMaxJsonMembers + 1), false},
      {R"(["\ud800"])", false},
      {R"(["\udc00"])", false},
      {R"(["\ud800\u0041"])", false},
      {"[\"a\x01"
       "b\"]",
       false},
      {"[\"\xff\"]", false},
      {R"({"a": 1,})", false},
      {"[1] [2]", false},
      {"", false},
      {"[\"" + std::string(common::kFastJsonLimit, 'x') + "\"]", false},
  };
  for (const auto& c : cases) {
    const std::string shown = c.text.substr(0, 60);
    Json fast = "untouched";
    ASSERT_EQ(common::read_json_fast(c.text, fast), c.fast) << shown;
    if (!c.fast) {
      // A declined text must leave the target as it was, even where the fault comes late, as in
      // "[1] [2]".
      EXPECT_EQ(fast, "untouched") << shown;
      continue;
    }
    EXPECT_TRUE(same_kinds_and_values(fast, Json::parse(c.text))) << shown;
    // The public reader is compared as well, so its choice between the fast path and the library
    // cannot change a value or its kind.
    EXPECT_TRUE(same_kinds_and_values(common::parse_json(c.text), Json::parse(c.text))) << shown;
  }
  // The widest object allowed (the library's own reader takes seconds on it).
  Json widest;
  ASSERT_TRUE(common::read_json_fast(wide_object(common::kMaxJsonMembers), widest));
  EXPECT_EQ(widest.size(), common::kMaxJsonMembers);
  // Keys count from 0, so the last of 10000 members is k9999.
  EXPECT_EQ(widest["k9999"], 9999u);
  // Feed pages as a live site sends them.
  for (const char* page : {"provide_list_pg1.body", "provide_videolist_pagesize3.body"}) {
    std::string text = testing_support::read_fixture(page);
    Json fast;
    ASSERT_TRUE(common::read_json_fast(text, fast)) << page;
    EXPECT_TRUE(same_kinds_and_values(fast, Json::parse(text))) << page;
  }
}

TEST(JsonTest, MemberIndexFindsEveryMemberAndNoOther) {
  // The sizes run from an otherwise empty object to 200 members, so small and larger indexes
  // follow the same rules.
  for (std::size_t count : {0u, 1u, 3u, 200u}) {
    Json object = common::parse_json(wide_object(count));
    // An empty name is a real key and must be found as one, even when it is the only member.
    object[""] = "empty name";
    common::MemberIndex index(object);
    for (std::size_t i = 0; i < count; ++i) {
      const Json* found = index.find(std::string("k").append(std::to_string(i)));
      ASSERT_NE(found, nullptr) << count << " members, k" << i;
      EXPECT_EQ(*found, i);
    }
    ASSERT_NE(index.find(""), nullptr);
    EXPECT_EQ(*index.find(""), "empty name");
    // Near misses: the bare prefix, the number just past the last, another letter case and a
    // trailing space. With 3 members, k3 must not be found.
    for (const std::string& absent :
         {std::string("k"), std::string("k").append(std::to_string(count)), std::string("K0"),
          std::string("k0 ")}) {
      EXPECT_EQ(index.find(absent), nullptr) << count << " members, " << absent;
    }
  }
  // An index over something that is not an object is allowed and finds nothing, even when an array
  // or string holds the text "k0".
  for (const char* not_object : {"[\"k0\"]", "\"k0\"", "null", "7"}) {
    EXPECT_EQ(common::MemberIndex(Json::parse(not_object)).find("k0"), nullptr) << not_object;
  }
}

TEST(JsonTest, MemberIndexTellsApartNamesThatDifferInOneByteAtAnyLength) {
  // Every length up to well past 16 bytes, each name beside ones that differ
  // from it in a single byte (first, middle, last), as field names sharing a
  // prefix do.
  Json object = Json::object();
  std::vector<std::string> names;
  for (std::size_t length = 1; length <= 24; ++length) {
    // The base name has 22 bytes. Shorter lengths cut it, so 3 gives "vod", and longer ones are
    // padded with y, so 24 ends in "xyy".
    std::string name =
        std::string("vod_play_server_note_x").substr(0, std::min<std::size_t>(length, 22));
    name.resize(length, 'y');
    for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string other = name;
      // Flipping the lowest bit changes exactly one byte and stays within printable ASCII here: v
      // becomes w, y becomes x.
      other[at] = static_cast<char>(other[at] ^ 1);
      names.push_back(other);
    }
    names.push_back(name);
  }
  // For very short lengths the first, middle and last positions coincide, so `names` holds
  // duplicates and the later index overwrites the earlier. The check below therefore compares the
  // name stored at the found index, not the index itself.
  for (std::size_t i = 0; i < names.size(); ++i) object[names[i]] = i;
  common::MemberIndex index(object);
  for (const std::string& name : names) {
    const Json* found = index.find(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(names[found->get<std::size_t>()], name);
  }
  // This has the length of the longest names and differs from one of them only in its last byte,
  // but was never added.
  EXPECT_EQ(index.find("vod_play_server_note_xyz"), nullptr);
  // The readers place members by the same names.
  EXPECT_EQ(common::parse_json(object.dump()), object);
}

}  // namespace
