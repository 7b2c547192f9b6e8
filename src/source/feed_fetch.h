#pragma once

#include <optional>
#include <string_view>

#include "common/json.h"
#include "net/http.h"

namespace source {

/// Sends the GET of one feed page and decodes the reply. Every way the page
/// can fail here (request error, status other than 200, a body that is
/// neither XML nor JSON, malformed XML) is logged and gives nullopt.
std::optional<common::Json> fetch_feed_page(net::HttpSession& session, const net::Request& request);

/// A body text that, trimmed, opens with "<?xml" is an XML feed; any other is
/// parsed as JSON. Logs which it is, or why it is neither; nullopt then.
std::optional<common::Json> decode_feed_text(std::string_view text);

}  // namespace source
