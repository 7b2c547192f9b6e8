#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/logger.h"
#include "process/content_kind.h"

namespace cms {

struct LogLine {
  common::Level level;
  std::string message;
};

/// What one reply of the receive API means for its item: the counts to add,
/// the log records and the message for the operator's output.
struct ReplyOutcome {
  enum class Kind {
    kSuccess,    // one success, with the three counts
    kFailure,    // one failure
    kMalformed,  // a reply the rules cannot read: the item fails with `problem`
  };
  Kind kind = Kind::kFailure;
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
  std::int64_t unchanged = 0;
  std::vector<LogLine> log;         // in order, all of them before the outcome counts
  std::optional<std::string> echo;  // the site's `msg`
  std::string problem;              // kMalformed only
};

/// Reads the reply to the post of the item titled `title` at `position`
/// (from 1): its status and its body as text.
///
/// A JSON object with `code` 1 counts by its `data` numbers; real MacCMS v10
/// sites send no `data`, so then the `msg` tells: "新加入库" inserted,
/// "更新ok"/"新增ok" updated, "无需更新"/"跳过" unchanged. Another code whose
/// `msg` mentions "无需更新" is unchanged, any other fails. A text reply is a
/// success only when it contains "成功" (with the counts it states), and a
/// failure otherwise, so that every reply ends in exactly one of the two.
/// An empty body (or one of white space only) fails with the reason
/// "站点返回空内容" and the status.
ReplyOutcome classify_reply(long status, std::string_view content, const std::string& title,
                            std::size_t position);

/// The same for the reply to a record of `kind`. The other kinds' sites
/// answer an update with code 1 and a `msg` of the name and a space (an
/// added manga chapter group: an empty `msg`), so for them a code-1 reply
/// whose `msg` names none of the phrases above counts as updated. The DEBUG
/// lines, which quote the reply, are left out unless `debug_lines`.
ReplyOutcome classify_reply(long status, std::string_view content, const std::string& title,
                            std::size_t position, process::ContentKind kind,
                            bool debug_lines = true);

/// Whether `content` is a whole receive-API answer (a JSON object with
/// `code`), as may arrive before a connection that breaks.
bool whole_receive_answer(std::string_view content);

}  // namespace cms
