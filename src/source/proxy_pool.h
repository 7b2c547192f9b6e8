#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/mutex.h"
#include "common/random.h"
#include "net/transport.h"
#include "source/proxy_pool_settings.h"

namespace source {

/// The list of proxies that feed requests (and, when configured, import
/// requests) go through: configured proxies first, then those of a proxy
/// file or a proxy list endpoint, without duplicates; gathered again once
/// older than the check interval. Safe for several threads.
class ProxyPool {
 public:
  /// An enabled pool gathers its list at once, asking a proxy list endpoint
  /// over `transport`. Proxies are drawn with `random`.
  ProxyPool(ProxyPoolSettings settings, common::Clock& clock, net::Transport& transport,
            common::Random& random = common::system_random());

  /// Gathers the list again unless it is young and not empty.
  void refresh_proxies();

  /// One proxy URL drawn at random, or nullopt when the pool is off or empty.
  std::optional<std::string> get_proxy();

 private:
  /// The configured proxies followed by those of the file or the endpoint.
  std::vector<std::string> gather() const;
  void append_file_proxies(std::vector<std::string>& list) const;
  void append_endpoint_proxies(std::vector<std::string>& list) const;

  ProxyPoolSettings settings_;
  common::Clock& clock_;
  net::Transport& transport_;
  common::Random& random_;
  bool enabled_ = false;
  mutable common::Mutex mutex_;
  std::vector<std::string> proxies_ GUARDED_BY(mutex_);
  // Written only while mutex_ is held; get_proxy reads them without it so
  // that a worker does not wait on a gathering just to learn the list is empty.
  std::atomic<double> last_refresh_{0};
  std::atomic<bool> has_proxies_{false};
};

}  // namespace source
