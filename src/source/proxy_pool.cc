// PLACEHOLDER until the proxy pool lands.
#include "source/proxy_pool.h"
namespace source {
ProxyPool::ProxyPool(const common::Json& settings, common::Clock& clock) : settings_(settings), clock_(clock) {}
void ProxyPool::refresh_proxies() {}
std::optional<std::string> ProxyPool::get_proxy() { return std::nullopt; }
std::vector<std::string> ProxyPool::proxies() const { return {}; }
}  // namespace source
