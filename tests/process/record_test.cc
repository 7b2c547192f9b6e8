#include "process/record.h"

#include <gtest/gtest.h>

namespace {

using common::Json;
using process::ContentKind;

TEST(RecordTest, PostedTitleFallsBackToTitleThenPosition) {
  struct Case {
    ContentKind kind;
    const char* item;
    const char* expected;
  } cases[] = {
      {ContentKind::kVod, R"({"vod_name": "甲", "title": "乙"})", R"("甲")"},
      {ContentKind::kVod, R"({"vod_name": "", "title": "乙"})", R"("乙")"},
      {ContentKind::kVod, R"({"vod_name": 0, "title": 5})", "5"},
      {ContentKind::kVod, R"({"title": null})", "null"},
      {ContentKind::kVod, R"({"vod_name": ""})", R"("未知标题_3")"},
      {ContentKind::kVod, R"({})", R"("未知标题_3")"},
      {ContentKind::kVod, R"([1])", R"("未知标题_3")"},
      // Each kind is named by its own name field.
      {ContentKind::kArt, R"({"art_name": "甲", "vod_name": "乙"})", R"("甲")"},
      {ContentKind::kArt, R"({"vod_name": "乙"})", R"("未知标题_3")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(process::Record(c.kind, Json::parse(c.item)).posted_title(3), Json::parse(c.expected))
        << c.item;
  }
}

TEST(RecordTest, TitleAndRenameUseTheKindsNameField) {
  process::Record manga(ContentKind::kManga, {{"manga_name", ""}, {"title", "航海"}});
  EXPECT_EQ(manga.title(), "航海");
  manga.rename("航海王");
  EXPECT_EQ(manga.fields(), Json({{"manga_name", "航海王"}, {"title", "航海王"}}));

  process::Record video(ContentKind::kVod, {{"vod_name", "甲"}});
  video.rename("乙");
  EXPECT_EQ(video.fields(), Json({{"vod_name", "乙"}}));
  EXPECT_EQ(process::Record(ContentKind::kVod, Json::object()).title(), "");
}

TEST(RecordTest, RemarksAndTypeIdReadAsTheSiteWould) {
  process::Record art(ContentKind::kArt, {{"remark", "旧"}});
  EXPECT_EQ(art.remarks(), "旧");
  EXPECT_EQ(art.type_id(), 0);
  art.set_remarks("新");
  EXPECT_EQ(art.fields(), Json({{"remark", "新"}, {"art_remarks", "新"}}));
  EXPECT_EQ(art.remarks(), "新");

  process::Record role(ContentKind::kRole, {{"role_remarks", "女一号"}, {"type_id", "7"}});
  role.set_remarks("女二号");
  EXPECT_EQ(role.fields(), Json({{"role_remarks", "女二号"}, {"type_id", "7"}}));
  EXPECT_EQ(role.type_id(), "7");
}

TEST(RecordTest, RecordsOfAPageKeepEveryMemberInOrder) {
  Json items = Json::parse(R"([{"vod_name": "甲", "zz": 1, "aa": [2]}, 5])");
  const Json given = items;
  process::Records records = process::records_of(ContentKind::kManga, std::move(items));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields().dump(), given[0].dump());
  EXPECT_EQ(records[1].fields(), 5);
  EXPECT_EQ(records[0].kind().kind, ContentKind::kManga);
  EXPECT_EQ(records[1].member("vod_name"), Json());
}

}  // namespace
