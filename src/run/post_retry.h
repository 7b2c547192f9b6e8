#pragma once

#include <optional>
#include <string>

#include "common/random.h"
#include "net/http.h"

namespace run {

/// How a post that got no usable answer is tried again. A post is repeated
/// only where the site cannot have stored the record (no connection, or a
/// gateway or rate limit that answered for it) or where a repeat is harmless
/// (the connection broke after the request was sent: the site's duplicate
/// check answers a repeat of a stored record with "无需更新").
struct PostRetryPolicy {
  int retries = 5;           // further attempts after the first; 0: none
  double first_wait = 1;     // seconds before the first retry, doubling after
  double longest_wait = 30;  // cap of one wait (a Retry-After is capped too)
};

/// Whether the post was sent whole and its reply never came (or came cut
/// short): the site may have stored the record.
bool sent_without_reply(const net::Error& error);

/// Why the outcome of one post attempt is worth another attempt, for the
/// retry's log line; nullopt when it is final (a reply the site gave, or a
/// failure that a repeat would not mend).
std::optional<std::string> retry_cause(const net::Response& response);

/// Whether the outcome is no usable reply (no connection, a broken, silent
/// or endless exchange, a gateway that found no site behind it, a rate
/// limit), which is what a site outage looks like from here.
bool site_unreachable(const net::Response& response);

/// Seconds to wait before retry number `retry` (from 1): the policy's
/// doubling wait with up to a tenth more of random jitter, or the reply's
/// Retry-After when it carries one; never above the policy's cap.
double retry_wait(const PostRetryPolicy& policy, int retry, const net::Response& response,
                  double now, common::Random& random);

}  // namespace run
