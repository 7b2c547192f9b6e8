#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cms/reply_verdict.h"
#include "common/logger.h"

namespace cms {

struct LogLine {
  common::Level level;
  std::string message;
};

/// What the operator is told of one answered post.
struct ReplyLines {
  std::vector<LogLine> log;         // in order, all of them before the outcome counts
  std::optional<std::string> echo;  // a JSON answer's `msg`, for the standard output
  std::string reason;               // kRefused: why, for the report (the ERROR line)
};

/// The lines of `verdict`, the answer to the post of the item titled
/// `title` at `position` (from 1). Failure lines show the first 200
/// characters of what the site said, the echo and the other logged reply
/// texts the first 1,000: a site's reply is never copied whole. The DEBUG
/// lines, which quote the reply, are left out unless `debug_lines`. A
/// verdict without an answer (kUnanswered) has no lines here.
ReplyLines reply_lines(const ReplyVerdict& verdict, const std::string& title, std::size_t position,
                       bool debug_lines = true);

/// Why an attempt worth a retry failed, for the retry's line: the
/// transport's message, or the status.
std::string retry_cause(const ReplyVerdict& verdict);

}  // namespace cms
