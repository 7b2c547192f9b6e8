/*
 * Asks the pool for a proxy only when both switches are on, and falls back to a direct connection
 * when it yields none; passwords are masked before logging.
 */
#include "source/proxy_choice.h"

#include "common/logger.h"
#include "common/url_password.h"
#include "common/values.h"

namespace source {

std::string choose_proxy(bool proxy_switch, bool source_use_proxy, ProxyPool& pool) {
  if (!proxy_switch || !source_use_proxy) {
    common::log_debug("不使用代理");
    return "";
  }
  std::optional<std::string> proxy = pool.get_proxy();
  if (!proxy || proxy->empty()) {
    common::log_warning("无法获取可用代理，使用直连");
    return "";
  }
  common::log_debug("使用代理: " + common::mask_url_password(*proxy));
  return *proxy;
}

}  // namespace source
