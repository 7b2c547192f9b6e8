#include "source/proxy_choice.h"

#include "common/logger.h"
#include "common/values.h"

namespace source {

std::string mask_proxy_password(std::string_view proxy) {
  std::size_t start = proxy.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  std::size_t end = proxy.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = proxy.size();
  // The last "@" ends the user information: a password may hold "@" itself.
  std::size_t at = proxy.substr(0, end).rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(proxy);
  std::size_t colon = proxy.substr(0, at).find(':', start);
  if (colon == std::string_view::npos || colon + 1 == at) return std::string(proxy);
  return std::string(proxy.substr(0, colon + 1)) + "***" + std::string(proxy.substr(at));
}

std::string choose_proxy(bool proxy_switch, const common::Json& source_use_proxy, ProxyPool& pool) {
  if (!proxy_switch || !common::is_set(source_use_proxy)) {
    common::log_debug("不使用代理");
    return "";
  }
  std::optional<std::string> proxy = pool.get_proxy();
  if (!proxy || proxy->empty()) {
    common::log_warning("无法获取可用代理，使用直连");
    return "";
  }
  common::log_debug("使用代理: " + mask_proxy_password(*proxy));
  return *proxy;
}

}  // namespace source
