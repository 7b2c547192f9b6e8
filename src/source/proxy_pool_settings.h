#pragma once

#include <string>
#include <vector>

#include "common/checked.h"
#include "common/json.h"

namespace source {

/// Where the proxy pool finds proxies beyond the configured ones.
enum class ProxySource {
  kNone,
  kFile,      // `proxy_source` "txt": the proxy list file
  kEndpoint,  // `proxy_source` "api": the proxy list endpoint
};

/// The `proxy_pool` section, read once. A value of the wrong form fails
/// where the pool uses it, as operators know it: an interval that is no
/// number fails each gathering, a time-out that is no positive number fails
/// the endpoint request, an array or object among the proxies fails each
/// gathering once the file or endpoint has been read.
struct ProxyPoolSettings {
  bool enabled = false;
  /// The configured proxy URLs in order; entries that are not texts are left out.
  common::Checked<std::vector<std::string>> proxies =
      common::Checked<std::vector<std::string>>::valid({});
  /// Age in seconds after which the list is gathered again.
  common::Checked<double> check_interval = common::Checked<double>::valid(3600);
  ProxySource source = ProxySource::kNone;
  std::string file_path = "proxies.txt";  // empty: no file is read
  std::string endpoint_url;               // empty: no endpoint is asked
  /// Time-out of the endpoint request in seconds.
  common::Checked<double> endpoint_timeout = common::Checked<double>::valid(10);
};

/// Reads a `proxy_pool` object; a key that is missing keeps its default.
ProxyPoolSettings read_proxy_pool_settings(const common::Json& section);

}  // namespace source
