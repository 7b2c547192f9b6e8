#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/json.h"

namespace source {

/// The list of proxies that feed requests (and, when configured, import
/// requests) go through: configured proxies first, then those of a proxy
/// file or a proxy list endpoint, without duplicates; gathered again once
/// older than the check interval. Safe for several threads.
class ProxyPool {
 public:
  /// `settings` is the configuration's `proxy_pool` object (null or missing
  /// keys take their defaults). An enabled pool gathers its list at once;
  /// malformed settings that the gathering meets throw.
  ProxyPool(const common::Json& settings, common::Clock& clock);

  /// Gathers the list again unless it is young and not empty.
  void refresh_proxies();

  /// One proxy URL drawn at random, or nullopt when the pool is off or empty.
  std::optional<std::string> get_proxy();

  bool enabled() const { return enabled_; }
  /// A copy of the current list (tests and diagnostics).
  std::vector<std::string> proxies() const;

 private:
  common::Json settings_;
  common::Clock& clock_;
  bool enabled_ = false;
  mutable std::mutex mutex_;
  std::vector<std::string> proxies_;  // guarded by mutex_
  double last_refresh_ = 0;           // guarded by mutex_
};

}  // namespace source
