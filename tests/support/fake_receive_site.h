#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/json.h"
#include "net/transport.h"
#include "support/fake_clock.h"
#include "support/maccms_fixtures.h"
#include "support/responses.h"

namespace testing_support {

/// A MacCMS v10 site behind the transport seam, without a server: it serves
/// one JSON feed page at /feed (a later page is empty) and a receive API at
/// /api.php/receive/vod that stores records by name and answers like the
/// real site ("新加入库，成功ok。", "无需更新。", "非法使用err" for a post
/// without the password). `trouble` may take over any exchange first (an
/// outage, a gateway error, a reset after the record was stored, a stall).
/// Requests held in a stall are handled together before the next request
/// the site answers, each checking for its name before any of them stores,
/// as a MacCMS site's workers woken together do: copies of one record held
/// together are stored twice. Safe for several threads.
class FakeReceiveSite : public net::Transport {
 public:
  /// What happens to one receive-API exchange before the site sees it.
  enum class Trouble {
    kNone,               // the site answers
    kRefuse,             // no connection
    kAnswer,             // the gateway answers with `status` (and `headers`)
    kStoreThenAnswer,    // the site stores the record, then the gateway answers with `status`
    kStoreThenTooLarge,  // the site stores it and answers with more than the size cap
    kStoreThenBreak,     // the site stores the record, then the connection breaks
    kStoreThenCutShort,  // the site stores it and answers, the connection breaks mid-body
    kSilent,             // the request is sent, no reply comes until the read time-out
    kDripThenStop,       // a reply drips until the request's overall deadline
    kHold,  // the site's workers stall: the request waits in its queue, the read times out
  };
  struct Decision {
    Trouble trouble = Trouble::kNone;
    long status = 0;
    net::Headers headers = {};
  };
  /// Decides for the `nth` receive-API exchange (from 1).
  using TroubleRule = std::function<Decision(int nth)>;

  FakeReceiveSite(std::string password, int records, TroubleRule rule = {})
      : password_(std::move(password)), rule_(std::move(rule)) {
    common::Json list = common::Json::array();
    for (int i = 1; i <= records; ++i) {
      list.push_back(
          {{"vod_id", i},
           {"vod_name", "影片" + std::to_string(i)},
           {"type_name", "电影"},
           {"vod_play_from", "m3u8"},
           {"vod_play_url", "正片$https://v.example.test/" + std::to_string(i) + ".m3u8"}});
    }
    feed_ = common::Json{{"code", 1}, {"page", 1}, {"pagecount", 1}, {"list", list}}.dump();
  }

  /// Exchanges that wait for their time-out move `clock` on by it.
  void pass_time_on(FakeClock& clock) { clock_ = &clock; }
  /// The site stores like a MySQL table created as `utf8`: a record holding
  /// a 4-byte character is refused and the site answers with an empty body.
  void refuse_four_byte_chars() { utf8_table_ = true; }
  /// The feed's first record gets `title` instead of its own.
  void retitle_first(const std::string& title) {
    common::Json feed = common::Json::parse(feed_);
    feed["list"][0]["vod_name"] = title;
    feed_ = feed.dump();
  }
  /// The feed's `nth` record (from 1) gets `value` as its `key`.
  void set_field(std::size_t nth, const std::string& key, const common::Json& value) {
    common::Json feed = common::Json::parse(feed_);
    feed["list"][nth - 1][key] = value;
    feed_ = feed.dump();
  }

  net::Response exchange(const net::Request& request) override {
    if (request.url.find("/feed") != std::string::npos) {
      // The feed has one page; a later one is empty.
      std::size_t page = request.url.find("pg=");
      std::string number =
          page == std::string::npos
              ? "1"
              : request.url.substr(page + 3, request.url.find('&', page) - page - 3);
      if (number != "1") {
        return answered(200, R"({"code":1,"page":2,"pagecount":1,"list":[]})");
      }
      return answered(200, feed_);
    }
    Decision decision;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++exchanges_;
      if (rule_) decision = rule_(exchanges_);
    }
    if (decision.trouble == Trouble::kHold) {
      hold(request.body);
      if (clock_) clock_->advance(request.read_timeout);
      return broken(net::ErrorKind::kReadTimeout, "读取超时");
    }
    if (decision.trouble != Trouble::kRefuse) wake();
    switch (decision.trouble) {
      case Trouble::kHold:
      case Trouble::kRefuse:
        return broken(net::ErrorKind::kConnect, "Connection refused");
      case Trouble::kAnswer: {
        net::Response response = answered(decision.status, "<html>gateway</html>");
        response.headers = decision.headers;
        return response;
      }
      case Trouble::kStoreThenAnswer:
        receive(request.body);
        return answered(decision.status, "<html>gateway</html>");
      case Trouble::kStoreThenTooLarge:
        receive(request.body);
        return broken(net::ErrorKind::kBodyTooLarge, "回复内容超过了 1048576 字节的上限");
      case Trouble::kStoreThenBreak:
        receive(request.body);
        return broken(net::ErrorKind::kBrokeAfterSend, "服务器没有回复任何内容");
      case Trouble::kStoreThenCutShort: {
        net::Response cut = answered(200, receive(request.body));
        cut.error = net::Error{net::ErrorKind::kBrokeAfterSend, "连接中断: 回复内容不完整", true};
        return cut;
      }
      case Trouble::kSilent:
        if (clock_) clock_->advance(request.read_timeout);
        return broken(net::ErrorKind::kReadTimeout, "读取超时");
      case Trouble::kDripThenStop:
        if (clock_) clock_->advance(net::default_deadline(request));
        return broken(net::ErrorKind::kDeadline, "请求超时");
      case Trouble::kNone:
        break;
    }
    return answered(200, receive(request.body));
  }

  /// How often the site stored each record by name (only copies held
  /// together are stored twice).
  std::map<std::string, int> stored() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return stored_;
  }
  int exchanges() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return exchanges_;
  }
  /// The most copies of one record the site held at one time.
  int most_copies_held() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return most_copies_held_;
  }

 private:
  static std::string field(const cms::Form& form, const std::string& name) {
    for (const auto& [key, value] : form) {
      if (key == name) return value;
    }
    return "";
  }

  void hold(const std::string& body) {
    cms::Form form = maccms_fixtures::as_stored(maccms_fixtures::decode_body(body));
    std::lock_guard<std::mutex> guard(mutex_);
    held_.push_back(form);
    if (field(form, "pass") != password_) return;
    int copies = 0;
    for (const cms::Form& other : held_) {
      copies +=
          field(other, "pass") == password_ && field(other, "vod_name") == field(form, "vod_name");
    }
    most_copies_held_ = std::max(most_copies_held_, copies);
  }

  // The held requests, handled together: every check runs before any store.
  void wake() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::map<std::string, int> before = stored_;
    for (const cms::Form& form : held_) {
      std::string name = field(form, "vod_name");
      if (field(form, "pass") == password_ && !before.count(name)) ++stored_[name];
    }
    held_.clear();
  }

  std::string receive(const std::string& body) {
    cms::Form form = maccms_fixtures::as_stored(maccms_fixtures::decode_body(body));
    std::string name = field(form, "vod_name");
    if (field(form, "pass") != password_) return R"({"code":3002,"msg":"非法使用err"})";
    if (utf8_table_ && holds_four_byte_chars(form)) return "";
    std::lock_guard<std::mutex> guard(mutex_);
    if (stored_.count(name)) return R"({"code":1001,"msg":"无需更新。"})";
    stored_[name] = 1;
    return R"({"code":1,"msg":"新加入库，成功ok。"})";
  }

  static bool holds_four_byte_chars(const cms::Form& form) {
    for (const auto& [field, value] : form) {
      for (char byte : value) {
        if (static_cast<unsigned char>(byte) >= 0xF0) return true;
      }
    }
    return false;
  }

  const std::string password_;
  FakeClock* clock_ = nullptr;
  bool utf8_table_ = false;
  const TroubleRule rule_;
  std::string feed_;
  mutable std::mutex mutex_;
  int exchanges_ = 0;                  // guarded by mutex_
  std::vector<cms::Form> held_;        // guarded by mutex_
  int most_copies_held_ = 0;           // guarded by mutex_
  std::map<std::string, int> stored_;  // guarded by mutex_
};

}  // namespace testing_support
