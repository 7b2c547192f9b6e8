#pragma once

#include <httplib.h>

#include <map>
#include <string>

#include "kind_receive_api.h"
#include "post_log.h"

namespace demo {

/// Serves, on `server`, for each kind of `receivers` (art, manga, actor, role):
///   POST /api.php/receive/<kind>   that module's receive API
///   GET  /demo/records/<kind>      what it stored
/// Every posted body also goes to `post_log` unless it is null. `receivers`
/// and `post_log` must outlive the server.
void add_kind_routes(httplib::Server& server, std::map<std::string, KindReceiveApi>& receivers,
                     PostLog* post_log);

}  // namespace demo
