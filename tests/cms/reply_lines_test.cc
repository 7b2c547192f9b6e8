// Replies of every shape read and told: what each counts as, and the lines
// the operator sees of it.
#include "cms/reply_lines.h"

#include <gtest/gtest.h>

#include "cms/reply_verdict.h"
#include "support/maccms_fixtures.h"
#include "support/responses.h"

namespace {

using Kind = cms::ReplyVerdict::Kind;
using common::Level;

// A reply read as the importer reads it, with the lines it tells.
struct Told {
  cms::ReplyVerdict verdict;
  // The echo is the message of a JSON object that came with status 200. It stays unset for plain
  // text, a JSON array, an empty body or another status.
  cms::ReplyLines lines;
};

// Reads the body first and makes the lines from the verdict, so a test of the wording also runs
// the real reading. Title and position reach the lines alone; the verdict is read without them.
Told told(long status, std::string body, const std::string& title, std::size_t position,
          process::ContentKind kind = process::ContentKind::kVod, bool debug_lines = true) {
  cms::ReplyVerdict verdict =
      cms::read_reply(testing_support::answered(status, std::move(body)), kind);
  // The verdict is still whole here and is moved into the result afterwards. In the other order
  // the lines would describe an emptied verdict.
  cms::ReplyLines lines = cms::reply_lines(verdict, title, position, debug_lines);
  return {std::move(verdict), std::move(lines)};
}

// Counts left out are zero and are still compared: {Kind::kRefused} also demands that a refused
// reply adds nothing to the three counts.
struct Expected {
  Kind kind;
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
  std::int64_t unchanged = 0;
};

// EXPECT rather than ASSERT, so one wrong field does not hide the others and the table goes on.
// The label tells which row failed.
void expect_counts(const Told& outcome, const Expected& expected, const std::string& label) {
  EXPECT_EQ(outcome.verdict.kind, expected.kind) << label;
  EXPECT_EQ(outcome.verdict.inserted, expected.inserted) << label;
  EXPECT_EQ(outcome.verdict.updated, expected.updated) << label;
  EXPECT_EQ(outcome.verdict.unchanged, expected.unchanged) << label;
}

// Looks for a line of this level whose text is equal, not merely contained, so a message cut one
// character too late does not pass. Order and repeats are not looked at.
bool logged(const Told& outcome, Level level, const std::string& message) {
  for (const auto& line : outcome.lines.log) {
    if (line.level == level && line.message == message) return true;
  }
  return false;
}

TEST(ReplyLinesTest, EveryCapturedSiteReplyCountsAsWhatTheSiteDid) {
  struct Case {
    const char* fixture;
    // A stored reply adds to exactly one count in these rows, a refused one to none.
    Expected expected;
  } cases[] = {
      {"receive_insert", {Kind::kStored, 1, 0, 0}},
      {"receive_encoding_plus_percent_emoji", {Kind::kStored, 1, 0, 0}},
      {"receive_update_new_episode_and_remarks", {Kind::kStored, 0, 1, 0}},
      {"receive_second_play_group_dplayer", {Kind::kStored, 0, 1, 0}},
      {"receive_same_again", {Kind::kStored, 0, 0, 1}},
      {"receive_same_again_uprule_acd", {Kind::kStored, 0, 0, 1}},
      {"receive_uprule_acd_same_url_remarks_changed", {Kind::kStored, 0, 0, 1}},
      {"receive_type_name_only_unmapped", {Kind::kRefused}},
      {"receive_wrong_pass", {Kind::kRefused}},
      {"receive_missing_vod_name", {Kind::kRefused}},
      {"receive_missing_type_id_and_name", {Kind::kRefused}},
      {"receive_pass_shorter_than_16", {Kind::kRefused}},
  };
  for (const auto& c : cases) {
    // The raw text is kept because the debug line must quote it unchanged. The message is parsed
    // from the same text, so the expectations follow the capture.
    std::string body = maccms_fixtures::read_fixture(std::string(c.fixture) + ".body");
    Told outcome = told(200, body, "新剧甲", 1);
    expect_counts(outcome, c.expected, c.fixture);
    // Every JSON reply's message reaches the operator, success or not.
    std::string msg = common::Json::parse(body)["msg"];
    EXPECT_EQ(outcome.lines.echo, msg) << c.fixture;
    EXPECT_TRUE(logged(outcome, Level::kInfo, "'新剧甲' 接口返回消息: " + msg)) << c.fixture;
    EXPECT_TRUE(logged(outcome, Level::kDebug, "苹果CMS响应: " + body)) << c.fixture;
    // A refusal is told twice: in the info line that any message gets, and again as an error with
    // the same text.
    if (c.expected.kind == Kind::kRefused) {
      EXPECT_TRUE(logged(outcome, Level::kError, "'新剧甲' 导入失败: " + msg)) << c.fixture;
    }
  }
}

// The status is judged first, then the form of the body. A JSON object with code 1 is stored, with
// counts from data when present: total 3, insert 1 and update 1 leave 3 - 1 - 1 = 1 unchanged.
// Without data the message decides, so 新加入库 gives one insert and 操作完成 gives no count at all. With
// another code, or none, 无需更新 still means stored and unchanged. Text that is no JSON needs 成功 to
// be stored.
TEST(ReplyLinesTest, RepliesOfEveryShape) {
  struct Case {
    long status;
    std::string body;
    // The code is compared as a number: 1.0 and the strings "1" and " 1 " count as one. "1.0" as a
    // string and true do not, so those rows are refused in spite of their message.
    Expected expected;
    // Unset and empty differ: {"code":1} echoes an empty message, while plain text or a status of
    // 500 echoes none. A message that is no string is shown in its text form, such as None, False
    // or ['无需更新'], even when the reply ends as unreadable.
    std::optional<std::string> echo;
  } cases[] = {
      {200,
       R"({"code":1,"msg":"ok","data":{"total":3,"insert":1,"update":1}})",
       {Kind::kStored, 1, 1, 1},
       "ok"},
      {200,
       R"({"code":1,"msg":"ok","data":{"total":1,"insert":0,"update":0}})",
       {Kind::kStored, 0, 0, 1},
       "ok"},
      // A data object wins over the message.
      {200, R"({"code":1,"msg":"新加入库","data":{}})", {Kind::kStored}, "新加入库"},
      {200, R"({"code":1.0,"msg":"操作完成"})", {Kind::kStored}, "操作完成"},
      {200, R"({"code":1})", {Kind::kStored}, ""},
      {200,
       R"({"code":1,"msg":"播放地址相同，跳过。播放组(dplayer)，新增ok。"})",
       {Kind::kStored, 0, 1, 0},
       "播放地址相同，跳过。播放组(dplayer)，新增ok。"},
      // Counters only grow, whatever the site claims.
      {200,
       R"({"code":1,"msg":"","data":{"total":1,"insert":2,"update":-1}})",
       {Kind::kStored, 2, 0, 0},
       ""},
      {200, R"({"code":1001,"msg":"数据无需更新"})", {Kind::kStored, 0, 0, 1}, "数据无需更新"},
      {200, R"({"msg":"无需更新"})", {Kind::kStored, 0, 0, 1}, "无需更新"},
      {200, R"({"code":0,"msg":["无需更新"]})", {Kind::kStored, 0, 0, 1}, "['无需更新']"},
      // A quoted code is read as the number it spells.
      {200, R"({"code":"1","msg":"新加入库"})", {Kind::kStored, 1, 0, 0}, "新加入库"},
      {200,
       R"({"code":" 1 ","msg":"ok","data":{"total":2,"insert":1,"update":0}})",
       {Kind::kStored, 1, 0, 1},
       "ok"},
      {200, R"({"code":"1.0","msg":"新加入库"})", {Kind::kRefused}, "新加入库"},
      {200, R"({"code":"0","msg":"新加入库"})", {Kind::kRefused}, "新加入库"},
      {200, R"({"code":"1001","msg":"数据无需更新"})", {Kind::kStored, 0, 0, 1}, "数据无需更新"},
      {200, R"({"code":true,"msg":"新加入库"})", {Kind::kRefused}, "新加入库"},
      {200, R"({"code":2,"msg":{"err":1}})", {Kind::kRefused}, "{'err': 1}"},
      {200, "入库成功，共 3 条数据，插入 1 条，更新 1 条", {Kind::kStored, 1, 1, 1}, {}},
      {200, "<html>操作成功</html>", {Kind::kStored}, {}},
      {200, "", {Kind::kRefused}, {}},
      {200, "<html>502 Bad Gateway</html>", {Kind::kRefused}, {}},
      {500, R"({"code":1,"msg":"新加入库，成功ok。"})", {Kind::kRefused}, {}},
      {302, "", {Kind::kRefused}, {}},
      // Replies the rules cannot read end the item as a failure of its own.
      {200, R"([{"code":1}])", {Kind::kUnreadable}, {}},
      {200, R"("成功")", {Kind::kUnreadable}, {}},
      {200, R"({"code":1,"msg":"新加入库","data":null})", {Kind::kUnreadable}, "新加入库"},
      {200, R"({"code":1,"msg":"ok","data":{"total":"3"}})", {Kind::kUnreadable}, "ok"},
      {200, R"({"code":1,"msg":"ok","data":{"insert":[1]}})", {Kind::kUnreadable}, "ok"},
      {200, R"({"code":2,"msg":5})", {Kind::kUnreadable}, "5"},
      {200, R"({"code":2,"msg":null})", {Kind::kUnreadable}, "None"},
      {200, R"({"code":2,"msg":false})", {Kind::kUnreadable}, "False"},
  };
  for (const auto& c : cases) {
    std::string label = std::to_string(c.status) + " " + c.body;
    Told outcome = told(c.status, c.body, "片名", 2);
    expect_counts(outcome, c.expected, label);
    EXPECT_EQ(outcome.lines.echo, c.echo) << label;
    // A problem text goes with kUnreadable and with no other kind, so this fails for an unreadable
    // reply without a reason and for a readable one that has one.
    EXPECT_EQ(outcome.verdict.problem.empty(), c.expected.kind != Kind::kUnreadable) << label;

    // Without the DEBUG lines the outcome and every other line stay.
    Told quiet = told(c.status, c.body, "片名", 2, process::ContentKind::kVod, false);
    expect_counts(quiet, c.expected, label);
    EXPECT_EQ(quiet.lines.echo, outcome.lines.echo) << label;
    EXPECT_EQ(quiet.verdict.problem, outcome.verdict.problem) << label;
    // The full log without its debug lines is the list that the quiet log must equal, in the same
    // order and with nothing added.
    std::vector<std::string> shown;
    for (const auto& line : outcome.lines.log) {
      if (line.level != Level::kDebug) shown.push_back(line.message);
    }
    std::vector<std::string> quiet_lines;
    for (const auto& line : quiet.lines.log) {
      EXPECT_NE(line.level, Level::kDebug) << label;
      quiet_lines.push_back(line.message);
    }
    EXPECT_EQ(quiet_lines, shown) << label;
  }
}

TEST(ReplyLinesTest, SuccessLinesCarryTheCounts) {
  auto data =
      told(200, R"({"code":1,"msg":"ok","data":{"total":3,"insert":1,"update":1}})", "片名", 2);
  // The total is the site's own 3, and the last figure is what remains of it. The leading space
  // belongs to the line and is compared too; the line for a text reply further down has none.
  EXPECT_TRUE(
      logged(data, Level::kInfo, " '片名' 导入成功，总计: 3, 新增: 1, 更新: 1, 无需更新: 1"));

  // No data object came, so the message gives the counts: one insert, and a total of 1 to match.
  auto by_message = told(200, R"({"code":1,"msg":"新加入库，成功ok。"})", "片名", 2);
  EXPECT_TRUE(
      logged(by_message, Level::kInfo, " '片名' 导入成功，总计: 1, 新增: 1, 更新: 0, 无需更新: 0"));

  auto unchanged = told(200, R"({"code":1001,"msg":"无需更新。"})", "片名", 2);
  EXPECT_TRUE(logged(unchanged, Level::kInfo, " '片名' 无需更新"));

  // The same figures written out in text give the same counts, under a line that names the HTML
  // reply. The raw text then stands as the message, with the item's position instead of its title.
  std::string html = "入库成功，共 3 条数据，插入 1 条，更新 1 条";
  auto text = told(200, html, "片名", 2);
  EXPECT_TRUE(logged(text, Level::kInfo,
                     "'片名' 导入成功(HTML响应)，总计: 3, 新增: 1, 更新: 1, 无需更新: 1"));
  EXPECT_TRUE(logged(text, Level::kInfo, "第 2 条数据接口返回消息(HTML): " + html));
}

TEST(ReplyLinesTest, FailureLinesShowTheFirst200Characters) {
  std::string long_page;
  for (int i = 0; i < 150; ++i) long_page += "错误";  // 300 characters, 900 bytes
  // These 200 characters are 600 bytes of UTF-8. A cut that counted bytes would keep 66 characters
  // and split the 67th, so this string tells the two apart.
  std::string first_200;
  for (int i = 0; i < 100; ++i) first_200 += "错误";

  auto text = told(200, long_page, "片名", 4);
  ASSERT_EQ(text.lines.log.size(), 2u);
  EXPECT_EQ(text.lines.log[1].level, Level::kError);
  EXPECT_EQ(text.lines.log[1].message, "'片名' 导入失败: " + first_200);

  // One body, three treatments: the error line gives the status alone, the debug line all 300
  // characters, which lie below its limit of 1,000, and the info line the first 200.
  auto status = told(503, long_page, "片名", 4);
  EXPECT_TRUE(logged(status, Level::kError, "'片名' 导入失败，HTTP状态码: 503"));
  EXPECT_TRUE(logged(status, Level::kDebug, "响应内容: " + long_page));
  EXPECT_TRUE(logged(status, Level::kInfo, "第 4 条数据接口返回消息(HTTP错误): " + first_200));
}

// Counts near the ends of the 64-bit range: the unchanged count is held
// there instead of overflowing into a wrong number.
TEST(ReplyLinesTest, HugeCountsNeverOverflow) {
  // In the first row total - insert lies one below the smallest 64-bit number, and unchanged is
  // held at 0. In the second, negative inserts and updates count as 0 and unchanged stays at
  // INT64_MAX. 1e30 lies far above the range and is held at its top. In the last row the two
  // counts together exceed the range, and nothing remains as unchanged.
  struct Case {
    std::string body;
    Expected expected;
  } cases[] = {
      {R"({"code":1,"data":{"total":-9223372036854775808,"insert":1,"update":0}})",
       {Kind::kStored, 1, 0, 0}},
      {R"({"code":1,"data":{"total":9223372036854775807,"insert":-1,"update":-1}})",
       {Kind::kStored, 0, 0, INT64_MAX}},
      {R"({"code":1,"data":{"total":1e30,"insert":0,"update":0}})",
       {Kind::kStored, 0, 0, INT64_MAX}},
      {"成功，插入 9223372036854775807 条，更新 9223372036854775807 条",
       {Kind::kStored, INT64_MAX, INT64_MAX, 0}},
  };
  for (const auto& c : cases) {
    expect_counts(told(200, c.body, "片名", 1), c.expected, c.body);
  }
}

// However long the site's message, the operator sees its first 1,000
// characters and the log its first 1,000 (200 on the failure line), cut
// between characters.
TEST(ReplyLinesTest, LongMessagesAreCut) {
  std::string msg;
  for (int i = 0; i < 20000; ++i) msg += "错";
  std::string body = R"({"code":0,"msg":")" + msg + R"("})";
  // Builds the expected cut by character, so a limit counted in bytes, or a character split at the
  // end, would not match.
  auto first = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "错";
    return text;
  };
  auto outcome = told(200, body, "片名", 1);
  EXPECT_EQ(outcome.verdict.kind, Kind::kRefused);
  EXPECT_EQ(outcome.lines.echo, first(1000));
  EXPECT_TRUE(logged(outcome, Level::kInfo, "'片名' 接口返回消息: " + first(1000)));
  EXPECT_TRUE(logged(outcome, Level::kError, "'片名' 导入失败: " + first(200)));
  // The limit counts the whole body and not the message in it: the 17 characters before the
  // message and 983 of the message make 1,000. The label in front of the body is not counted.
  EXPECT_TRUE(logged(outcome, Level::kDebug,
                     std::string("苹果CMS响应: {\"code\":0,\"msg\":\"") + first(983)));

  auto status = told(500, msg, "片名", 1);
  EXPECT_TRUE(logged(status, Level::kDebug, "响应内容: " + first(1000)));
}

TEST(ReplyLinesTest, EmptyBodyFailsWithItsReason) {
  // White space alone counts as empty, so both bodies must give the same reason.
  for (const char* body : {"", " \r\n\t"}) {
    auto outcome = told(200, body, "片名", 3);
    EXPECT_EQ(outcome.verdict.kind, Kind::kRefused) << "[" << body << "]";
    EXPECT_FALSE(outcome.lines.echo);
    ASSERT_EQ(outcome.lines.log.size(), 2u);
    EXPECT_EQ(outcome.lines.log[1].level, Level::kError);
    EXPECT_EQ(outcome.lines.log[1].message, "'片名' 导入失败: 站点返回空内容，HTTP状态码: 200");
  }
  // A status other than 200 keeps its own line, whatever the body.
  auto status = told(502, "", "片名", 3);
  // The body is empty here as well, yet the line names the status and not the empty reply, which
  // shows that the status is judged before the body.
  EXPECT_TRUE(logged(status, Level::kError, "'片名' 导入失败，HTTP状态码: 502"));
}

// A captured reply of the receive API of another kind.
Told classify_kind(const std::string& capture, process::ContentKind kind) {
  return told(200, maccms_fixtures::read_kind_fixture(capture + ".body"), "名", 1, kind);
}

TEST(ReplyLinesTest, OtherKindsCapturedRepliesCountAsWhatTheSiteDid) {
  const Expected inserted{Kind::kStored, 1, 0, 0};
  const Expected updated{Kind::kStored, 0, 1, 0};
  const Expected unchanged{Kind::kStored, 0, 0, 1};
  const Expected failed{Kind::kRefused};
  struct Case {
    process::ContentKind kind;
    // Where the emptiness lies matters: a manga reply with an empty message counts as an update,
    // while an empty body is refused.
    const char* capture;
    Expected expected;
  } cases[] = {
      {process::ContentKind::kArt, "receive_art_insert", inserted},
      {process::ContentKind::kArt, "receive_art_encoding_plus_percent", inserted},
      {process::ContentKind::kArt, "receive_art_same_again", unchanged},
      {process::ContentKind::kArt, "receive_art_update_new_page", updated},  // "{name} "
      {process::ContentKind::kArt, "receive_art_missing_name", failed},
      {process::ContentKind::kArt, "receive_art_missing_type", failed},
      {process::ContentKind::kArt, "receive_art_type_name_only_unmapped", failed},  // "…跳过err"
      {process::ContentKind::kArt, "receive_art_wrong_pass", failed},
      {process::ContentKind::kManga, "receive_manga_insert", inserted},           // no name in msg
      {process::ContentKind::kManga, "receive_manga_new_source_group", updated},  // empty msg
      {process::ContentKind::kManga, "receive_manga_new_chapter_same_source", unchanged},
      {process::ContentKind::kManga, "receive_manga_same_again", unchanged},
      {process::ContentKind::kManga, "receive_manga_feed_field_names", failed},  // empty body
      {process::ContentKind::kManga, "receive_manga_missing_name", failed},
      {process::ContentKind::kManga, "receive_manga_missing_type", failed},
      {process::ContentKind::kManga, "receive_manga_wrong_pass", failed},
      {process::ContentKind::kActor, "receive_actor_insert", inserted},
      {process::ContentKind::kActor, "receive_actor_encoding_plus_percent", inserted},
      {process::ContentKind::kActor, "receive_actor_minimal_plus_pic_content", inserted},
      {process::ContentKind::kActor, "receive_actor_same_again", unchanged},
      {process::ContentKind::kActor, "receive_actor_update_content_remarks", updated},
      {process::ContentKind::kActor, "receive_actor_same_name_other_sex", updated},
      {process::ContentKind::kActor, "receive_actor_minimal_fields", failed},
      {process::ContentKind::kActor, "receive_actor_content_without_pic", failed},
      {process::ContentKind::kActor, "receive_actor_missing_name", failed},
      {process::ContentKind::kActor, "receive_actor_missing_sex", failed},
      {process::ContentKind::kActor, "receive_actor_missing_type", failed},
      {process::ContentKind::kActor, "receive_actor_wrong_pass", failed},
      {process::ContentKind::kRole, "receive_role_insert", inserted},
      {process::ContentKind::kRole, "receive_role_encoding_plus_percent", inserted},
      {process::ContentKind::kRole, "receive_role_missing_name", failed},
      {process::ContentKind::kRole, "receive_role_same_again", unchanged},
      {process::ContentKind::kRole, "receive_role_update_content_remarks", updated},
      {process::ContentKind::kRole, "receive_role_vod_not_on_site", failed},  // "…跳过。"
      {process::ContentKind::kRole, "receive_role_douban_id_only", failed},
      {process::ContentKind::kRole, "receive_role_minimal_fields", failed},
      {process::ContentKind::kRole, "receive_role_missing_actor", failed},
      {process::ContentKind::kRole, "receive_role_missing_vod", failed},
      {process::ContentKind::kRole, "receive_role_wrong_pass", failed},
  };
  for (const auto& [kind, capture, expected] : cases) {
    expect_counts(classify_kind(capture, kind), expected, capture);
  }
}

TEST(ReplyLinesTest, BareNameReplyCountsAsAnUpdateForOtherKindsOnly) {
  // Only the other kinds answer an update with the bare name.
  Told outcome = classify_kind("receive_art_update_new_page", process::ContentKind::kVod);
  // The reply stays stored when read as kVod; what changes is the reading of its message. As kArt
  // the same capture counts one update in the table above.
  EXPECT_EQ(outcome.verdict.kind, Kind::kStored);
  EXPECT_EQ(outcome.verdict.updated, 0);
}

}  // namespace
