#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <string>

#include "catalog.h"
#include "post_log.h"
#include "receive_api.h"

namespace demo {

/// Serves, on `server`:
///   GET  /<feed>/api.php/provide/vod/?ac=videolist&pg=N[&at=xml]  a feed page (also under
///                                                                  art/, manga/, actor/, role/)
///   GET  /api.php/provide/vod/?ac=list[&at=xml]                   the site's own feed:
///                                                                  its categories
///   POST /api.php/receive/vod                                      the receive API
///   GET  /demo/records                                              what was stored
/// Every posted body also goes to `post_log` unless it is null, each post is
/// answered after `post_delay` and each page of a feed after `page_delay`. `feeds`, `own_feed`,
/// `receive` and `post_log` must outlive the server.
void add_routes(httplib::Server& server, const std::map<std::string, Feed>& feeds,
                const Feed& own_feed, ReceiveApi& receive, PostLog* post_log,
                std::chrono::milliseconds post_delay = std::chrono::milliseconds(0),
                std::chrono::milliseconds page_delay = std::chrono::milliseconds(0));

}  // namespace demo
