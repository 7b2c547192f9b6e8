/*
 * Checks how a video record becomes the list of name and value pairs that is posted. The form
 * starts with 23 base fields in a fixed order, filled with fallbacks where the record has nothing,
 * and then come the extra fields chosen by a list. The tests rely on that split: index 23 is the
 * first extra field. Tag joining and the text form of JSON values are tested on their own, and the
 * last test sends a form through encoding and two decodings.
 */
#include "cms/item_form.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cms/form_encoding.h"
#include "common/failure.h"
#include "support/maccms_fixtures.h"
#include "support/records.h"

namespace {

using common::Json;
using testing_support::video;

// Returns the first field of that name. A missing one is reported as a failure, because the empty
// string returned with it would otherwise satisfy a test that expects an empty value.
std::string field(const cms::Form& form, const std::string& name) {
  for (const auto& [key, value] : form) {
    if (key == name) return value;
  }
  ADD_FAILURE() << "no field " << name;
  return "";
}

// The feed item behind the captured first post of a record.
Json captured_item() {
  return Json::parse(R"({
    "vod_id": 777, "type_id": 13, "type_name": "国产剧", "vod_isend": 0, "vod_name": "新剧甲",
    "vod_sub": "副标题", "vod_en": "ceshi", "vod_tag": "悬疑,剧情", "vod_total": 24,
    "vod_class": "国产剧", "vod_serial": "2", "vod_remarks": "更新至第2集",
    "vod_actor": "演员甲一,演员甲二", "vod_director": "导演甲", "vod_year": "2024",
    "vod_area": "大陆", "vod_pic": "https://img.example.test/r.jpg", "vod_play_from": "m3u8",
    "vod_play_url": "第01集$https://example.test/ra/1.m3u8#第02集$https://example.test/ra/2.m3u8",
    "vod_content": "<p>入库测试简介</p>", "vod_status": 0, "vod_lock": 1, "vod_hits": 5
  })");
}

TEST(ItemFormTest, FieldsFollowTheCapturedPostInNameOrderAndValue) {
  Json item = captured_item();
  cms::Form form = cms::build_form(video(item), video(item).posted_title(1), "PeerPass20240601", 13,
                                   cms::default_extra_fields());
  cms::Form captured = maccms_fixtures::request_fields("receive_insert");
  // Both sizes are asserted first, so the loop can index the two forms with the same i.
  ASSERT_EQ(form.size(), 23u);
  ASSERT_EQ(form.size(), captured.size());
  for (std::size_t i = 0; i < form.size(); ++i) {
    // Names are compared position by position, so a swapped pair fails even when all fields are
    // present. In vod_class the tags 悬疑,剧情 come first and the class 国产剧 after them.
    EXPECT_EQ(form[i].first, captured[i].first) << "field " << i + 1;
    // vod_class carries the item's tags and classes together.
    std::string expected = form[i].first == "vod_class" ? "悬疑、剧情、国产剧" : captured[i].second;
    EXPECT_EQ(form[i].second, expected) << form[i].first;
  }
}

TEST(ItemFormTest, EmptyFieldsTakeTheirFallbacks) {
  Json item = Json::parse(R"({"vod_name": "", "title": "替身", "vod_id": 0, "id": "s-9",
                             "vod_remarks": "", "vod_continu": "全12集", "vod_content": ""})");
  cms::Form form = cms::build_form(video(item), video(item).posted_title(1), "", 0, {});
  EXPECT_EQ(field(form, "vod_name"), "替身");
  EXPECT_EQ(field(form, "vod_content"), "替身");
  EXPECT_EQ(field(form, "vod_id"), "s-9");
  EXPECT_EQ(field(form, "vod_remarks"), "全12集");
  EXPECT_EQ(field(form, "pass"), "");
  EXPECT_EQ(field(form, "type_id"), "0");
  // The record has neither a status nor a lock, so these are the values sent when nothing is
  // given.
  EXPECT_EQ(field(form, "vod_status"), "1");
  EXPECT_EQ(field(form, "vod_lock"), "0");
  EXPECT_EQ(field(form, "vod_class"), "");

  // With an empty record and a title passed in, the fields below must still be in the form with
  // empty text, since field() fails on an absent name.
  cms::Form bare = cms::build_form(video(Json::object()), Json("未知标题_1"), "k", 0, {});
  EXPECT_EQ(field(bare, "vod_id"), "");
  EXPECT_EQ(field(bare, "vod_remarks"), "");
  EXPECT_EQ(field(bare, "type_name"), "");
  EXPECT_EQ(field(bare, "vod_play_url"), "");
}

// Tags come before classes. Each is split at the ASCII comma, its pieces are trimmed, the wide
// space U+3000 included, and all are joined with 、. Empty pieces inside a value are kept: c,,d
// gives c, an empty piece and d, so c、、d, and a lone comma gives 、. Other separators such as ； and
// / do not split. An empty string, null or 0 adds nothing.
TEST(ItemFormTest, TagsAndClassesJoinedWithEnumerationComma) {
  struct Case {
    const char* item;
    const char* expected;
  } cases[] = {
      {R"({"vod_tag": "a, b", "vod_class": "c,,d"})", "a、b、c、、d"},
      {R"({})", ""},
      {R"({"vod_tag": "", "vod_class": "c"})", "c"},
      {R"({"vod_tag": 0, "vod_class": null})", ""},
      {R"({"vod_tag": "悬疑；剧情/犯罪"})", "悬疑；剧情/犯罪"},
      {R"({"vod_class": "\u3000动作\u3000, 科幻 "})", "动作、科幻"},
      {R"({"vod_tag": ","})", "、"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cms::joined_tags(video(Json::parse(c.item))), c.expected) << c.item;

  // Unlike 0 and null, which count as empty, these values are neither text nor empty, and they
  // throw instead of being turned into text.
  for (const char* bad : {R"({"vod_tag": 5})", R"({"vod_class": ["a"]})", R"({"vod_tag": true})"}) {
    EXPECT_THROW(cms::joined_tags(video(Json::parse(bad))), common::Failure) << bad;
  }
}

TEST(ItemFormTest, ValueKindsTakeTheirFormTexts) {
  // A whole number loses its fraction, so 24.0 becomes 24, while 8.5 stays. Booleans become 1 and
  // 0, and null becomes empty text. Lists join their items with commas by the same rules, so the
  // null at the end of the four items leaves a trailing comma. An object is written as compact
  // JSON.
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {R"("第01集$a.m3u8")", "第01集$a.m3u8"},
      {"24", "24"},
      {"-3", "-3"},
      {"24.0", "24"},
      {"8.5", "8.5"},
      {"1e20", "1e+20"},
      {"true", "1"},
      {"false", "0"},
      {"null", ""},
      {R"(["演员甲", 2, true, null])", "演员甲,2,1,"},
      {"[]", ""},
      {R"({"k": "值", "n": 1})", R"({"k":"值","n":1})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cms::form_text(Json::parse(c.value)), c.expected) << c.value;
}

// The names from position from onwards. A start past the end gives an empty list instead of
// reading out of range.
std::vector<std::string> names(const cms::Form& form, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < form.size(); ++i) out.push_back(form[i].first);
  return out;
}

TEST(ItemFormTest, ExtraFieldsFollowTheBaseFieldsInTheListOrder) {
  // Feed order differs from the list order; the site's own counters and
  // settings are not in the list.
  Json item = Json::parse(R"({
    "vod_name": "甲", "vod_down_url": "下载$d.zip", "vod_hits": 99, "vod_level": 9,
    "vod_points": 5, "vod_tpl": "x.html", "vod_score": 8.5, "vod_lang": "国语",
    "vod_douban_id": 1234567, "vod_blurb": null, "vod_play_note": ["a", "b"],
    "vod_down_from": "xunlei", "vod_state": "正片", "vod_time_add": 1700000000,
    "vod_up": 3, "type_id_1": 1, "group_id": 2, "vod_plot": 1
  })");
  cms::Form form = cms::build_form(video(item), Json("甲"), "k", 1, cms::default_extra_fields());
  ASSERT_GE(form.size(), 23u);
  // Only names that are both in the list and in the record are added. vod_blurb is null but
  // present, so it is sent as empty text, while listed names the record lacks are left out.
  EXPECT_EQ(names(form, 23), (std::vector<std::string>{
                                 "vod_lang", "vod_blurb", "vod_state", "vod_score", "vod_douban_id",
                                 "vod_play_note", "vod_down_from", "vod_down_url"}));
  EXPECT_EQ(field(form, "vod_score"), "8.5");
  EXPECT_EQ(field(form, "vod_douban_id"), "1234567");
  EXPECT_EQ(field(form, "vod_blurb"), "");
  EXPECT_EQ(field(form, "vod_play_note"), "a,b");
  EXPECT_EQ(field(form, "vod_down_url"), "下载$d.zip");

  EXPECT_EQ(cms::build_form(video(item), Json("甲"), "k", 1, {}).size(), 23u);
  // A configured list in its own order; the 23 are never sent twice.
  cms::Form chosen = cms::build_form(video(item), Json("甲"), "k", 1,
                                     {"vod_down_url", "vod_name", "pass", "vod_hits", "vod_lang"});
  // Of the five configured names, vod_name and pass are base fields and are skipped. vod_hits is
  // sent here because the list asks for it, though the default list does not hold it.
  EXPECT_EQ(names(chosen, 23), (std::vector<std::string>{"vod_down_url", "vod_hits", "vod_lang"}));
  EXPECT_EQ(field(chosen, "vod_name"), "甲");
  EXPECT_EQ(field(chosen, "pass"), "k");
}

TEST(ItemFormTest, DefaultListHoldsNoBaseFieldAndNoSiteSetting) {
  const auto& defaults = cms::default_extra_fields();
  // The count is fixed so that a change to the default list has to be made here on purpose.
  EXPECT_EQ(defaults.size(), 28u);
  for (const auto& name : defaults) EXPECT_FALSE(cms::is_base_field(name)) << name;
  for (const char* site_field : {"vod_hits", "vod_hits_day", "vod_up", "vod_down", "vod_points",
                                 "vod_points_play", "vod_level", "vod_lock", "vod_status",
                                 "vod_tpl", "vod_tpl_play", "type_id_1", "group_id"}) {
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), site_field), 0) << site_field;
  }
  cms::Form base = cms::build_form(video(Json::object()), Json("甲"), "k", 1, {});
  // The reverse of the check above: each field build_form sends by itself must be known to
  // is_base_field, or a configured list could add it a second time.
  for (const auto& [name, value] : base) EXPECT_TRUE(cms::is_base_field(name)) << name;
}

TEST(ItemFormTest, ConfiguredExtraFields) {
  struct Case {
    const char* config;
    std::vector<std::string> expected;  // empty with `defaults` for the default list
    bool defaults;
  } cases[] = {
      {R"({})", {}, true},
      {R"({"extra_fields": null})", {}, true},
      {R"({"extra_fields": "vod_lang"})", {}, true},
      {R"({"extra_fields": {"vod_lang": 1}})", {}, true},
      {R"({"extra_fields": []})", {}, false},
      {R"({"extra_fields": ["vod_blurb", 5, null, "vod_lang"]})", {"vod_blurb", "vod_lang"}, false},
  };
  for (const auto& c : cases) {
    // A missing, null or non-list setting falls back to the default list. An empty list is
    // respected and means no extra fields. Inside a list, entries that are not strings are dropped
    // and the others keep their order.
    auto expected = c.defaults ? cms::default_extra_fields() : c.expected;
    EXPECT_EQ(cms::configured_extra_fields(Json::parse(c.config)), expected) << c.config;
  }
}

TEST(ItemFormTest, ExtraFieldsArriveIntactThroughTheSecondDecoding) {
  Json item = Json::parse(R"({"vod_name": "甲", "vod_blurb": "C++ 100% a+b",
                             "vod_down_url": "下载$http://d.test/f?a=1&b=%20"})");
  // The plus and percent signs are the ones a second decoding would damage. The %20 in the URL
  // leaves as %252520, is %2520 after the first decoding and %20 again after the second.
  cms::Form form = cms::build_form(video(item), Json("甲"), "k", 1, cms::default_extra_fields());
  cms::Form stored =
      maccms_fixtures::as_stored(maccms_fixtures::decode_body(cms::encode_form(form, true)));
  // 23 base fields and the two extra ones the record holds, which therefore sit at positions 23
  // and 24.
  ASSERT_EQ(stored.size(), 25u);
  EXPECT_EQ(stored[23], (std::pair<std::string, std::string>{"vod_blurb", "C++ 100% a+b"}));
  EXPECT_EQ(stored[24].second, "下载$http://d.test/f?a=1&b=%20");
}

}  // namespace
