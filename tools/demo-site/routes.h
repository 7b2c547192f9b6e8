#pragma once

#include <httplib.h>

#include <map>
#include <string>

#include "catalog.h"
#include "receive_api.h"

namespace demo {

/// Serves, on `server`:
///   GET  /<feed>/api.php/provide/vod/?ac=videolist&pg=N[&at=xml]  a feed page
///   POST /api.php/receive/vod                                      the receive API
///   GET  /demo/records                                              what was stored
/// `feeds` and `receive` must outlive the server.
void add_routes(httplib::Server& server, const std::map<std::string, Feed>& feeds,
                ReceiveApi& receive);

}  // namespace demo
