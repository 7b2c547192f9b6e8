#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "net/message.h"
#include "process/content_kind.h"

namespace cms {

/// How much of what the site said the words of a failure quote, in
/// characters: never all of a reply, whatever its size.
inline constexpr std::size_t kQuotedChars = 200;

/// What one exchange with the receive API means: whether the site stored
/// the record (and how), refused it, gave an answer the rules cannot read or
/// gave none, and whether the post is worth another attempt. Every rule for
/// reading the site's reply, or the lack of one, is in reply_verdict.cc.
struct ReplyVerdict {
  enum class Kind {
    kStored,      // the site has the record: the counts say what it did
    kRefused,     // the site answered and did not store it
    kUnreadable,  // an answer the rules cannot read: `problem` says why
    kUnanswered,  // no usable answer: `error` says why
  };
  /// The way the site answered, which the operator's lines tell apart.
  enum class Form {
    kNone,       // no answer
    kStatus,     // a status other than 200, whatever the body
    kEmpty,      // status 200 and a body of white space at most
    kNotObject,  // a JSON document that is no object
    kCodeOne,    // a JSON object whose `code` is 1
    kOtherCode,  // a JSON object with another `code`, or none
    kText,       // a body that is no JSON
  };

  Kind kind = Kind::kUnanswered;
  Form form = Form::kNone;
  long status = 0;   // of the answer (0 without one; 200 for one cut short before its status)
  std::string text;  // the body as UTF-8 text; empty without an answer

  /// kStored: what to count, never negative; `total` is the number the
  /// site stated, for the operator.
  std::int64_t total = 0;
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
  std::int64_t unchanged = 0;

  /// A JSON object's `code` as sent (null when missing) and its `msg` as
  /// text, whole ("" when missing).
  common::Json code;
  std::string message;
  std::string problem;  // kUnreadable

  /// The transport's failure: of an exchange without an answer, or of one
  /// whose whole answer came before the connection broke (`cut_short`).
  std::optional<net::Error> error;
  bool cut_short = false;
  /// The post went out whole and no usable reply came: none, one cut short,
  /// one that breaks HTTP's rules or passes the size cap (all kUnanswered),
  /// or a gateway's 502, 503 or 504 (kRefused): the site may have stored
  /// the record.
  bool sent_unanswered = false;
  /// The site may still be working on the post, or have it in its queue: it
  /// went out whole and no reply came (a time-out, a broken connection, a
  /// reply cut short), or a gateway's time-out (504) answered for it.
  bool may_be_queued = false;

  /// Another attempt may fare better: the site cannot have stored the
  /// record (no connection, or a gateway or rate limit answered for it) or
  /// a repeat is harmless (sent without a reply: the site's duplicate check
  /// answers a repeat of a stored record with "无需更新").
  bool worth_retry = false;
  /// No usable reply (no connection, a broken, silent or endless exchange,
  /// a gateway that found no site behind it, a rate limit): what a site
  /// outage looks like from here.
  bool counts_toward_outage = false;
  /// An answer worth a retry: its Retry-After header as given; empty when none.
  std::string retry_after;
};

/// Reads the exchange of one post of a record of `kind`.
///
/// No answer is kUnanswered, and so is one whose Content-Length headers
/// disagree (sent without a usable reply), except that a connection that broke after the
/// whole answer came (a JSON object with `code`) counts as that answer.
/// A status other than 200 is refused. With status 200: a body of white
/// space at most is refused ("站点返回空内容"). A JSON object with `code` 1
/// (a number, or text that spells it) is stored, counted by its `data`
/// numbers; real MacCMS v10 sites send no `data`, so then the `msg` tells:
/// "新加入库" inserted, "更新ok"/"新增ok" updated, "无需更新"/"跳过"
/// unchanged. For a kind whose site answers an update with the name and a
/// space (process::KindDescriptor::plain_success_is_update: every kind but
/// videos) a code-1 `msg` naming none of those phrases is updated. Another code whose
/// `msg` mentions "无需更新" is unchanged, any other refused. A text body is
/// stored only when it contains "成功" (with the counts it states), refused
/// otherwise. What cannot be read that way (a JSON document that is no
/// object, a `data` that is no object or holds a count that is no integer,
/// a `msg` that is no text, a stated count too large) is unreadable.
///
/// The body is decoded once by its declared charset and kept in `text`;
/// nothing else of it is copied.
ReplyVerdict read_reply(const net::Response& exchange, process::ContentKind kind);

/// The same for a probe, a post that carries no record: an answer cut short
/// is no answer, for a probe asks whether the site answers cleanly.
ReplyVerdict read_probe_reply(const net::Response& exchange);

/// Whether the site found the record stored already and left it as it was.
/// After a post that got no reply, that post most likely stored it.
bool already_stored(const ReplyVerdict& verdict);

/// What the receive API says of itself by the code of its answer to a post
/// without the password.
enum class ApiState {
  kOpen,    // 3002, the password refused: the API is on and reachable
  kClosed,  // 3001: the API is turned off in the site's settings
  kOther,   // not the answer of the receive API to such a post
};
ApiState api_state(const ReplyVerdict& probe);

}  // namespace cms
