#pragma once

#include <string>
#include <vector>

#include "common/json.h"

namespace source {

/// Where the proxy pool finds proxies beyond the configured ones.
enum class ProxySource {
  kNone,
  kFile,      // `proxy_source` "txt": the proxy list file
  kEndpoint,  // `proxy_source` "api": the proxy list endpoint
};

/// The `proxy_pool` section, read once at start-up.
struct ProxyPoolSettings {
  bool enabled = false;
  /// The configured proxy URLs in order; entries that are not texts are left out.
  std::vector<std::string> proxies;
  /// Age in seconds after which the list is gathered again.
  double check_interval = 3600;
  ProxySource source = ProxySource::kNone;
  std::string file_path = "proxies.txt";  // empty: no file is read
  std::string endpoint_url;               // empty: no endpoint is asked
  /// Time-out of the endpoint request in seconds.
  double endpoint_timeout = 10;
};

/// Reads a `proxy_pool` object; a key that is missing keeps its default.
/// Throws common::Fatal when the pool is enabled and `check_interval` is no
/// number, an array or object is among the proxies, or (with an endpoint to
/// ask) `timeout` is no number above 0; a pool that never uses such a value
/// keeps its default.
ProxyPoolSettings read_proxy_pool_settings(const common::Json& section);

}  // namespace source
