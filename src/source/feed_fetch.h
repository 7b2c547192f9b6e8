#pragma once

#include <optional>
#include <string_view>

#include "common/failure.h"
#include "common/json.h"
#include "net/http.h"

namespace source {

/// Thrown for a feed the site has turned off: MacCMS answers its body
/// `closed`. The caller names the source and its kind.
class FeedClosed : public common::Failure {
 public:
  FeedClosed() : common::Failure(common::FailureKind::kMissing, "站点返回 closed") {}
};

/// Sends the GET of one feed page and decodes the reply. Every way the page
/// can fail here (request error, status other than 200, a body that is
/// neither XML nor JSON, malformed XML) is logged and gives nullopt; a feed
/// that is turned off throws FeedClosed.
std::optional<common::Json> fetch_feed_page(net::HttpSession& session, const net::Request& request);

/// A body text that, trimmed, opens with "<?xml" is an XML feed; any other is
/// parsed as JSON. Logs which it is, or why it is neither; nullopt then.
std::optional<common::Json> decode_feed_text(std::string_view text);

}  // namespace source
