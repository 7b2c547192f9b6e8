#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/random.h"
#include "net/http.h"

namespace source {

/// The browser identities a feed or import request may present.
inline constexpr std::array<std::string_view, 4> kUserAgents = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/91.0.4472.124 Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/92.0.4515.107 Safari/537.36",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/14.1.1 Safari/605.1.15",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:90.0) Gecko/20100101 Firefox/90.0",
};

/// The Referer used when a URL's network location cannot be read.
inline constexpr std::string_view kFallbackReferer = "https://www.baidu.com/";

/// The default headers of the session a run shares for feed pages and the
/// maker's services: the first of kUserAgents, and what a browser accepts.
const net::Headers& session_headers();

/// One of kUserAgents, each with the same chance; safe for several threads.
std::string random_user_agent(common::Random& random);

/// The Referer of a request: lower-cased scheme, "://", and the network
/// location exactly as written (user information and port included). A URL
/// without a scheme or without "//" contributes empty parts; an unbalanced
/// square bracket in the network location gives kFallbackReferer.
std::string base_url(std::string_view url);

/// The headers a feed request sets over the session's defaults.
net::Headers feed_headers(const std::string& user_agent, const std::string& referer);

}  // namespace source
