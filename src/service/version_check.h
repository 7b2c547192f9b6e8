#pragma once

#include <optional>
#include <string>

#include "net/http.h"
#include "service/version.h"

namespace service {

/// Asks the update service (`update_url` with the platform query) for its
/// releases and picks the newest. Every outcome is logged here; the result is
/// that release only when it is newer than `current_version`. Never throws.
std::optional<Release> find_newer_release(net::HttpSession& session, const std::string& update_url,
                                          const std::string& current_version);

}  // namespace service
