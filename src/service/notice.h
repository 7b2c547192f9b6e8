#pragma once

#include <functional>
#include <string>

#include "common/clock.h"
#include "net/http.h"

namespace service {

/// Writes text to the operator's console at once (written whole and flushed).
using ConsoleWrite = std::function<void(const std::string& text)>;

/// Fetches the maker's notice lines from `url`, shows them in a framed block
/// and holds start-up for 30 seconds with a countdown on one console line,
/// one `clock.sleep(tick_seconds)` per second shown (1 in the real program). Every failure is
/// logged and ends the step without countdown (an entry that is not an object ends it after the
/// lines already shown). True when the block was shown. Never throws.
bool show_notice(net::HttpSession& session, const std::string& url, common::Clock& clock,
                 double tick_seconds, const ConsoleWrite& write);

}  // namespace service
