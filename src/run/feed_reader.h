#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/random.h"
#include "net/http.h"
#include "net/http_session.h"
#include "source/proxy_pool.h"

namespace run {

/// One feed page, read and decoded.
struct FeedPage {
  std::unique_ptr<common::Json> decoded;  // the whole reply, for its page object
  /// The list of items inside `decoded`. Empty when the feed answered with
  /// an empty list: a valid answer (a window without new records), not a
  /// failure.
  common::Json* items = nullptr;
};

/// Reads feed pages: the GET with a random browser identity and the
/// source's proxy choice, through the run's shared session, and the
/// decoding into a list of items. Safe for several threads (the session and
/// the pool guard themselves).
class FeedReader {
 public:
  /// `proxy_pool_enabled` is the pool's own switch; a source's `use_proxy`
  /// counts only with it. `timeout` bounds the connection and each wait for
  /// data, in seconds.
  FeedReader(net::HttpSession& session, source::ProxyPool& proxies, bool proxy_pool_enabled,
             double timeout, common::Random& random);

  /// The GET of a feed page.
  net::Request request(const std::string& url, bool use_proxy);

  /// Fetches and decodes the page at `url`. nullopt when it gave no list of
  /// items (every cause is logged: a failed request, a reply that is neither
  /// JSON nor XML, no list in it); an empty list is a page, logged at INFO.
  /// Throws common::Failure where the decoded value cannot be read.
  std::optional<FeedPage> read(const std::string& url, bool use_proxy);

 private:
  net::HttpSession& session_;
  source::ProxyPool& proxies_;
  const bool proxy_pool_enabled_;
  const double timeout_;
  common::Random& random_;
};

}  // namespace run
