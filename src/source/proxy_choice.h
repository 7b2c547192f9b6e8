#pragma once

#include <string>

#include "source/proxy_pool.h"

namespace source {

/// The proxy of one feed request, or the empty text for a direct request.
/// The pool is asked only when both the collector's proxy switch and the
/// source's `use_proxy` are set; the decision is logged.
std::string choose_proxy(bool proxy_switch, bool source_use_proxy, ProxyPool& pool);

}  // namespace source
