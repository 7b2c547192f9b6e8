// What each exchange with the receive API means, from captured replies of a
// live site and from the transport's failures: one table row per outcome.
#include "cms/reply_verdict.h"

#include <gtest/gtest.h>

#include "common/values.h"
#include "support/feed_fixture.h"
#include "support/maccms_fixtures.h"
#include "support/responses.h"

namespace {

using Kind = cms::ReplyVerdict::Kind;
using Form = cms::ReplyVerdict::Form;
using net::ErrorKind;
using process::ContentKind;
using testing_support::answered;
using testing_support::broken;

// A captured reply of the site: status 200, its body and its Content-Type.
net::Response captured(const std::string& stem) {
  // The captured Content-Type goes along with the body, because the verdict is read with the
  // charset that the headers name.
  testing_support::Reply reply = feed_fixture::reply(stem);
  return answered(200, reply.body, {{"Content-Type", reply.content_type}});
}

net::Response captured_kind(const std::string& stem) {
  return answered(200, maccms_fixtures::read_kind_fixture(stem + ".body"));
}

const std::string kInserted = R"({"code":1,"msg":"新加入库，成功ok。"})";

// The flags default to false, so a row that leaves them out also asserts that the post is not
// worth a retry and left nothing in doubt.
struct Expected {
  Kind kind;
  Form form;
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
  std::int64_t unchanged = 0;
  // The post may have reached the site, yet no answer of the site itself tells whether it was
  // stored.
  bool sent_unanswered = false;
  bool retried = false;  // worth a retry, and counts toward an outage
  bool queued = false;   // the site may still be working on the post
};

void expect_verdict(const cms::ReplyVerdict& verdict, const Expected& expected,
                    const std::string& label) {
  EXPECT_EQ(verdict.kind, expected.kind) << label;
  EXPECT_EQ(verdict.form, expected.form) << label;
  EXPECT_EQ(verdict.inserted, expected.inserted) << label;
  EXPECT_EQ(verdict.updated, expected.updated) << label;
  EXPECT_EQ(verdict.unchanged, expected.unchanged) << label;
  EXPECT_EQ(verdict.sent_unanswered, expected.sent_unanswered) << label;
  EXPECT_EQ(verdict.may_be_queued, expected.queued) << label;
  // One expected flag stands for both fields: in the outcomes of this table they are true together
  // or not at all.
  EXPECT_EQ(verdict.worth_retry, expected.retried) << label;
  EXPECT_EQ(verdict.counts_toward_outage, expected.retried) << label;
  EXPECT_EQ(verdict.problem.empty(), expected.kind != Kind::kUnreadable) << label;
  // An error goes with kUnanswered in this table. A whole answer that was cut short keeps its
  // error under another kind, so that case has a test of its own.
  EXPECT_EQ(verdict.error.has_value(), expected.kind == Kind::kUnanswered) << label;
  // What arrived before a failure is no answer: nothing of it is kept.
  if (expected.kind == Kind::kUnanswered) {
    // Some broken rows pass a status of 200 and a body, so the zero and the empty text show that
    // both were dropped.
    EXPECT_EQ(verdict.status, 0) << label;
    EXPECT_EQ(verdict.text, "") << label;
  }
}

TEST(ReplyVerdictTest, EveryOutcomeOfAPost) {
  const Expected refused_status{Kind::kRefused, Form::kStatus};
  // Status 429 is worth a retry but leaves no doubt about the record, so sent_unanswered stays
  // false.
  const Expected rate_limit{Kind::kRefused, Form::kStatus, 0, 0, 0, false, true};
  // A gateway answered for a site that may have stored the record; after
  // its time-out the site may still be working on it.
  const Expected gateway{Kind::kRefused, Form::kStatus, 0, 0, 0, true, true};
  const Expected gateway_time_out{Kind::kRefused, Form::kStatus, 0, 0, 0, true, true, true};
  // Used for failures of the proxy, of TLS and for kOther, which are not retried. A failed
  // connection is, and it counts toward an outage.
  const Expected not_sent{Kind::kUnanswered, Form::kNone};
  const Expected not_sent_retried{Kind::kUnanswered, Form::kNone, 0, 0, 0, false, true};
  // The post went out and no usable answer came back, so the three flags are set: perhaps stored,
  // worth another try, perhaps still being worked on.
  const Expected sent{Kind::kUnanswered, Form::kNone, 0, 0, 0, true, true, true};
  // Sent whole, and the reply that came cannot be read: perhaps stored,
  // and the same post would get the same reply.
  const Expected sent_unreadable{Kind::kUnanswered, Form::kNone, 0, 0, 0, true};
  // After a broken or timed-out exchange, a body counts as the answer just when it is complete and
  // has a code. The last two rows miss one each: the first JSON breaks off inside its message, the
  // second is whole but has no code, though on an unbroken exchange its 无需更新 would count as
  // unchanged. The lengths 40 and 41 stand under names that differ in case, so header names must
  // be matched without regard to case for the conflict to be seen.
  struct Case {
    const char* label;
    net::Response exchange;
    Expected expected;
    ContentKind kind = ContentKind::kVod;
  } cases[] = {
      {"inserted", captured("receive_insert"), {Kind::kStored, Form::kCodeOne, 1, 0, 0}},
      {"updated",
       captured("receive_update_new_episode_and_remarks"),
       {Kind::kStored, Form::kCodeOne, 0, 1, 0}},
      {"unchanged (code 1001)",
       captured("receive_same_again"),
       {Kind::kStored, Form::kOtherCode, 0, 0, 1}},
      {"unchanged (code 1, 跳过)",
       captured("receive_uprule_acd_same_url_remarks_changed"),
       {Kind::kStored, Form::kCodeOne, 0, 0, 1}},
      {"an article's bare name",
       captured_kind("receive_art_update_new_page"),
       {Kind::kStored, Form::kCodeOne, 0, 1, 0},
       ContentKind::kArt},
      {"text with 成功",
       answered(200, "入库成功，共 3 条数据，插入 1 条，更新 1 条"),
       {Kind::kStored, Form::kText, 1, 1, 1}},
      {"refused password", captured("receive_wrong_pass"), {Kind::kRefused, Form::kOtherCode}},
      {"refused record", captured("receive_missing_vod_name"), {Kind::kRefused, Form::kOtherCode}},
      {"empty body",
       captured_kind("receive_manga_feed_field_names"),
       {Kind::kRefused, Form::kEmpty},
       ContentKind::kManga},
      {"white space", answered(200, " \r\n\t"), {Kind::kRefused, Form::kEmpty}},
      {"error page", answered(200, "<h1>系统错误</h1>"), {Kind::kRefused, Form::kText}},
      {"JSON array", answered(200, R"([{"code":1}])"), {Kind::kUnreadable, Form::kNotObject}},
      {"data null",
       answered(200, R"({"code":1,"msg":"新加入库","data":null})"),
       {Kind::kUnreadable, Form::kCodeOne}},
      {"msg a number",
       answered(200, R"({"code":2,"msg":5})"),
       {Kind::kUnreadable, Form::kOtherCode}},
      {"status 200", answered(200, ""), {Kind::kRefused, Form::kEmpty}},
      {"status 500", answered(500, kInserted), refused_status},
      {"status 404", answered(404, ""), refused_status},
      {"status 302", answered(302, ""), refused_status},
      {"status 429", answered(429, ""), rate_limit},
      {"status 502", answered(502, ""), gateway},
      {"status 503", answered(503, ""), gateway},
      {"status 504", answered(504, ""), gateway_time_out},
      {"no connection", broken(ErrorKind::kConnect), not_sent_retried},
      {"proxy", broken(ErrorKind::kProxy), not_sent},
      {"TLS", broken(ErrorKind::kTls), not_sent},
      {"broke after send", broken(ErrorKind::kBrokeAfterSend), sent},
      {"read time-out", broken(ErrorKind::kReadTimeout), sent},
      {"deadline", broken(ErrorKind::kDeadline), sent},
      {"body too large", broken(ErrorKind::kBodyTooLarge, "cause", kInserted, 200),
       sent_unreadable},
      {"reply against HTTP's rules", broken(ErrorKind::kBadReply), sent_unreadable},
      {"two lengths that disagree",
       answered(200, kInserted, {{"Content-Length", "40"}, {"content-length", "41"}}),
       sent_unreadable},
      {"other", broken(ErrorKind::kOther), not_sent},
      {"part of an answer",
       broken(ErrorKind::kBrokeAfterSend, "cause", R"({"code":1,"msg":"新加)", 200), sent},
      {"an answer without code",
       broken(ErrorKind::kReadTimeout, "cause", R"({"msg":"无需更新"})", 200), sent},
  };
  for (const Case& c : cases) {
    expect_verdict(cms::read_reply(c.exchange, c.kind), c.expected, c.label);
  }
}

// The site's whole answer came, then the connection broke: a post counts
// it as that answer, a probe as none.
TEST(ReplyVerdictTest, AWholeAnswerCutShortIsTheAnswerOfAPostOnly) {
  // A complete JSON answer outweighs the way the exchange broke, and when no status was seen it is
  // taken as 200. A gateway's 503 outweighs the body in turn: the same text is then refused and no
  // insert is counted.
  struct Case {
    const char* label;
    net::Response exchange;
    Expected expected;
    long status;
  } cases[] = {
      {"broke after send",
       broken(ErrorKind::kBrokeAfterSend, "cause", kInserted, 200),
       {Kind::kStored, Form::kCodeOne, 1, 0, 0},
       200},
      {"before the status",
       broken(ErrorKind::kReadTimeout, "cause", kInserted, 0),
       {Kind::kStored, Form::kCodeOne, 1, 0, 0},
       200},
      {"after a gateway's status",
       broken(ErrorKind::kDeadline, "cause", kInserted, 503),
       {Kind::kRefused, Form::kStatus, 0, 0, 0, true, true},
       503},
  };
  for (const Case& c : cases) {
    cms::ReplyVerdict post = cms::read_reply(c.exchange, ContentKind::kVod);
    EXPECT_EQ(post.kind, c.expected.kind) << c.label;
    EXPECT_EQ(post.form, c.expected.form) << c.label;
    EXPECT_EQ(post.inserted, c.expected.inserted) << c.label;
    EXPECT_EQ(post.worth_retry, c.expected.retried) << c.label;
    EXPECT_EQ(post.counts_toward_outage, c.expected.retried) << c.label;
    EXPECT_EQ(post.sent_unanswered, c.expected.sent_unanswered) << c.label;
    // A complete answer came, so the post is not taken to be still in work, even where the
    // deadline passed.
    EXPECT_FALSE(post.may_be_queued) << c.label;
    // The mark and the error stay beside the verdict, so a post counted as stored still shows that
    // its exchange failed.
    EXPECT_TRUE(post.cut_short) << c.label;
    ASSERT_TRUE(post.error) << c.label;
    EXPECT_EQ(post.error->message, "cause") << c.label;
    EXPECT_EQ(post.status, c.status) << c.label;
    EXPECT_EQ(post.text, kInserted) << c.label;

    // The same exchange read as a probe: the body is not accepted as an answer, and the failure
    // counts toward an outage, which it does not for the first two posts.
    cms::ReplyVerdict probe = cms::read_probe_reply(c.exchange);
    EXPECT_EQ(probe.kind, Kind::kUnanswered) << c.label;
    EXPECT_TRUE(probe.sent_unanswered) << c.label;
    EXPECT_TRUE(probe.counts_toward_outage) << c.label;
    EXPECT_FALSE(probe.cut_short) << c.label;
  }
}

// A refused password shows that the API is on, since the request got as far as having its password
// checked: code 3002 means open. Code 3001 means closed. Other answers, here 3003 and one without
// a code, settle neither.
TEST(ReplyVerdictTest, AProbeTellsWhetherTheReceiveApiIsOn) {
  struct Case {
    const char* label;
    net::Response exchange;
    cms::ApiState state;
    std::string code_and_message;
  } cases[] = {
      {"password refused", captured("receive_wrong_pass"), cms::ApiState::kOpen,
       "3002 非法使用err"},
      {"closed", answered(200, R"({"code":3001,"msg":"接口关闭err"})"), cms::ApiState::kClosed,
       "3001 接口关闭err"},
      {"short password", captured("receive_pass_shorter_than_16"), cms::ApiState::kOther,
       "3003 安全起见入库密码必须大于等于16位"},
      {"no code", answered(200, R"({"msg":"?"})"), cms::ApiState::kOther, "None ?"},
  };
  for (const Case& c : cases) {
    cms::ReplyVerdict probe = cms::read_probe_reply(c.exchange);
    EXPECT_EQ(cms::api_state(probe), c.state) << c.label;
    EXPECT_EQ(common::text_form(probe.code) + " " + probe.message, c.code_and_message) << c.label;
    // An answer in any of these states, closed included, shows that the site responds, so it is no
    // sign of an outage.
    EXPECT_FALSE(probe.counts_toward_outage) << c.label;
  }
  // For a probe, a failed connection and a gateway's 502 are signs of an outage. A 404 is an
  // answer and does not count.
  EXPECT_TRUE(cms::read_probe_reply(broken(ErrorKind::kConnect)).counts_toward_outage);
  EXPECT_TRUE(cms::read_probe_reply(answered(502, "")).counts_toward_outage);
  EXPECT_FALSE(cms::read_probe_reply(answered(404, "")).counts_toward_outage);
}

// What the lines, the retry's wait and `check` quote is kept, read from the
// headers where they say how.
TEST(ReplyVerdictTest, KeepsWhatIsQuotedOfTheAnswer) {
  std::string long_msg;
  for (int i = 0; i < 2000; ++i) long_msg += "错";
  cms::ReplyVerdict whole = cms::read_reply(
      answered(200, R"({"code":2,"msg":")" + long_msg + R"("})"), ContentKind::kVod);
  // The verdict keeps all 2,000 characters; the limits of 1,000 and 200 are applied when the lines
  // are made.
  EXPECT_EQ(whole.message, long_msg);
  EXPECT_EQ(whole.code, 2);

  // The eight bytes of the message are 新加入库 in GBK and are not valid UTF-8. The header's charset
  // has to be applied before the message is judged, or the insert would not be recognised. The
  // type text/html does not keep the body from being read as JSON.
  cms::ReplyVerdict gbk =
      cms::read_reply(answered(200, "{\"code\":1,\"msg\":\"\xd0\xc2\xbc\xd3\xc8\xeb\xbf\xe2\"}",
                               {{"Content-Type", "text/html; charset=gbk"}}),
                      ContentKind::kVod);
  EXPECT_EQ(gbk.kind, Kind::kStored);
  EXPECT_EQ(gbk.inserted, 1);
  EXPECT_EQ(gbk.message, "新加入库");

  // Only an answer worth a retry keeps the wait it asks for.
  EXPECT_EQ(
      cms::read_reply(answered(503, "", {{"Retry-After", "7"}}), ContentKind::kVod).retry_after,
      "7");
  // A 500 is refused without a retry, so the wait it asks for is dropped. The stored reply below
  // drops it for the same reason.
  EXPECT_EQ(
      cms::read_reply(answered(500, "", {{"Retry-After", "7"}}), ContentKind::kVod).retry_after,
      "");
  EXPECT_EQ(cms::read_reply(answered(200, kInserted, {{"Retry-After", "7"}}), ContentKind::kVod)
                .retry_after,
            "");
}

TEST(ReplyVerdictTest, AlreadyStoredMeansFoundAndLeftAsItWas) {
  auto read = [](net::Response exchange) { return cms::read_reply(exchange, ContentKind::kVod); };
  EXPECT_TRUE(cms::already_stored(read(captured("receive_same_again"))));
  // No message is needed here: a total of 2 with no insert and no update leaves two unchanged.
  EXPECT_TRUE(cms::already_stored(
      read(answered(200, R"({"code":1,"data":{"total":2,"insert":0,"update":0}})"))));
  EXPECT_FALSE(cms::already_stored(read(captured("receive_insert"))));
  EXPECT_FALSE(cms::already_stored(read(captured("receive_update_new_episode_and_remarks"))));
  EXPECT_FALSE(cms::already_stored(read(captured("receive_wrong_pass"))));
  // Code 1 with a bare ok is a success that gives no counts. It does not say that the record was
  // found unchanged, so it is not enough.
  EXPECT_FALSE(cms::already_stored(read(answered(200, R"({"code":1,"msg":"ok"})"))));
}

}  // namespace
