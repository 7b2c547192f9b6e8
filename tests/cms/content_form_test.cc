/*
 * Compares the forms built from art, manga, actor and role records with captured requests, and
 * checks which records are stopped before posting. Input comes in two ways: first_detail_record
 * reads a feed record, while record_of turns a captured post back into a record. Both kinds go
 * through form_for, which builds the form with the type id found in the record itself, so no
 * category mapping takes part. The refusal tests skip the form and hand the record straight to
 * refusal_before_post.
 */
#include "cms/content_form.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cms/receive_client.h"
#include "common/values.h"
#include "support/maccms_fixtures.h"

namespace {

using common::Json;
using process::ContentKind;

// The captured inserts are compared as whole forms, pass included, so this must equal the pass
// those requests were captured with.
const std::string kPass = "PeerReceivePass2026x";

// The first record of a captured detail feed.
Json first_detail_record(const std::string& kind) {
  return Json::parse(maccms_fixtures::read_kind_fixture("a_" + kind + "_detail.body"))["list"][0];
}

// A captured post read back as the record it came from.
Json record_of(const cms::Form& form) {
  // Starts as an object so that an empty form still gives a record with no fields. Each value
  // stays text, and a name that occurs twice keeps its last value. The pass is left out because it
  // belongs to the request, not to the record.
  Json record = Json::object();
  for (const auto& [name, value] : form) {
    if (name != "pass") record[name] = value;
  }
  return record;
}

// Gives 0 both for a record without type_id and for one whose type_id cannot be read as an
// integer. Records from record_of hold the id as text, feed records as whatever the JSON had.
std::int64_t type_id_of(const Json& record) {
  return common::to_integer(common::member_or(record, "type_id", Json(0))).value_or(0);
}

cms::Form form_for(ContentKind kind, const Json& item) {
  process::Record record(kind, item);
  return cms::build_content_form(record, record.posted_title(1), kPass, type_id_of(item), {});
}

TEST(ContentFormTest, FeedRecordIsPostedAsTheCapturedInsertWithoutSiteManagedFields) {
  // The captured posts also carried fields the site sets itself on insert
  // (pinyin, status, times, counters) or ignores (the source's video id and
  // director of a role); a collector leaves those to the site.
  struct Case {
    ContentKind kind;
    std::vector<std::string> left_to_the_site;
  } cases[] = {
      {ContentKind::kArt,
       {"art_en", "art_status", "art_level", "art_lock", "art_hits", "art_score", "art_time"}},
      {ContentKind::kManga, {}},
      {ContentKind::kActor, {"actor_en"}},
      {ContentKind::kRole, {"role_rid", "role_en", "vod_director"}},
  };
  for (const auto& c : cases) {
    const std::string name(process::describe(c.kind).name);
    // Only the listed fields are removed from the capture and the rest keep their order, so the
    // comparison below also fails on an extra field or a changed order.
    cms::Form expected = maccms_fixtures::kind_request_fields("receive_" + name + "_insert");
    std::erase_if(expected, [&c](const auto& field) {
      return std::find(c.left_to_the_site.begin(), c.left_to_the_site.end(), field.first) !=
             c.left_to_the_site.end();
    });
    EXPECT_EQ(form_for(c.kind, first_detail_record(name)), expected) << name;
  }
}

TEST(ContentFormTest, FieldsTheSiteNeedsPresentAreSentEvenWhenTheRecordLacksThem) {
  struct Case {
    ContentKind kind;
    const char* capture;
    std::vector<std::string> sent_empty;
  } cases[] = {
      {ContentKind::kActor, "receive_actor_minimal_fields", {"actor_pic", "actor_content"}},
      {ContentKind::kRole, "receive_role_minimal_fields", {"role_pic", "role_content"}},
  };
  for (const auto& [kind, capture, sent_empty] : cases) {
    cms::Form form = form_for(kind, record_of(maccms_fixtures::kind_request_fields(capture)));
    for (const std::string& name : sent_empty) {
      // Looks for the name together with an empty value: a field that is left out fails here, and
      // so does one that is sent with some text.
      EXPECT_NE(std::find(form.begin(), form.end(), std::pair<std::string, std::string>(name, "")),
                form.end())
          << capture << " " << name;
    }
  }
}

TEST(ContentFormTest, MangaChaptersArePostedUnderTheReceiveNames) {
  // This capture carries the chapters under the feed's names. The form must move them to
  // manga_play_from and manga_play_url and must not send the feed's names as well.
  Json record = record_of(maccms_fixtures::kind_request_fields("receive_manga_feed_field_names"));
  cms::Form form = form_for(ContentKind::kManga, record);
  // Returns a marker for an absent field, so that it cannot be mistaken for one sent with an empty
  // value.
  auto value = [&](const std::string& name) -> std::string {
    for (const auto& [key, text] : form) {
      if (key == name) return text;
    }
    return "(missing)";
  };
  EXPECT_EQ(value("manga_play_from"), record["manga_chapter_from"]);
  EXPECT_EQ(value("manga_play_url"), record["manga_chapter_url"]);
  EXPECT_EQ(value("manga_chapter_from"), "(missing)");
  EXPECT_EQ(value("manga_chapter_url"), "(missing)");
}

TEST(ContentFormTest, RecordsTheSiteWouldRefuseAreStoppedWithItsReason) {
  struct Case {
    ContentKind kind;
    const char* capture;
    std::optional<std::string> refusal;
  } cases[] = {
      {ContentKind::kArt, "receive_art_insert", std::nullopt},
      {ContentKind::kArt, "receive_art_missing_type", "分类名称和分类ID至少填写一项"},
      // A type name alone may be bound on the site: only the site can tell.
      {ContentKind::kArt, "receive_art_type_name_only_unmapped", std::nullopt},
      {ContentKind::kManga, "receive_manga_insert", std::nullopt},
      {ContentKind::kManga, "receive_manga_feed_field_names", std::nullopt},
      {ContentKind::kManga, "receive_manga_missing_type", "分类名称和分类ID至少填写一项"},
      {ContentKind::kActor, "receive_actor_insert", std::nullopt},
      {ContentKind::kActor, "receive_actor_minimal_fields", std::nullopt},
      {ContentKind::kActor, "receive_actor_missing_sex", "性别必须"},
      {ContentKind::kActor, "receive_actor_missing_type", "分类名称和分类ID至少填写一项"},
      {ContentKind::kRole, "receive_role_insert", std::nullopt},
      {ContentKind::kRole, "receive_role_missing_actor", "演员名必须"},
      {ContentKind::kRole, "receive_role_missing_vod",
       "关联数据名vod_name或豆瓣编号douban_id至少填写一项"},
      {ContentKind::kRole, "receive_role_douban_id_only",
       "数据不完整role_name,role_actor,vod_name必须"},
  };
  // A refusal of nullopt means the record may be posted; otherwise the text must match exactly.
  // The type id comes from the same capture, so a request without a usable type_id is judged with
  // 0.
  for (const auto& [kind, capture, refusal] : cases) {
    Json record = record_of(maccms_fixtures::kind_request_fields(capture));
    EXPECT_EQ(cms::refusal_before_post({kind, record}, type_id_of(record)), refusal) << capture;
  }
}

TEST(ContentFormTest, MangaWithoutChaptersIsStopped) {
  Json record = first_detail_record("manga");
  record.erase("manga_chapter_from");
  // A type id is passed in directly, so a missing category cannot be what stops the record and the
  // chapters are the reason under test.
  EXPECT_EQ(cms::refusal_before_post({ContentKind::kManga, record}, 24),
            "缺少章节(manga_chapter_from)");
}

TEST(ContentFormTest, EachKindPostsToItsOwnReceiveApi) {
  // A slash at the end of the site URL must not be doubled in the endpoint, so one URL is given
  // without it and one with it.
  EXPECT_EQ(cms::receive_endpoint("http://site.test", ContentKind::kVod),
            "http://site.test/api.php/receive/vod");
  EXPECT_EQ(cms::receive_endpoint("http://site.test/", ContentKind::kManga),
            "http://site.test/api.php/receive/manga");
}

}  // namespace
