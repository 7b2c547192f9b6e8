#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <string>

#include "catalog.h"
#include "outstanding_posts.h"
#include "post_log.h"
#include "post_stall.h"
#include "receive_api.h"

namespace demo {

/// Serves, on `server`:
///   GET  /<feed>/api.php/provide/vod/?ac=videolist&pg=N[&at=xml]  a feed page (also under
///                                                                  art/, manga/, actor/, role/)
///   GET  /api.php/provide/vod/?ac=list[&at=xml]                   the site's own feed:
///                                                                  its categories
///   POST /api.php/receive/vod                                      the receive API
///   GET  /demo/records                                              what was stored
///   GET  /demo/outstanding                                          name → the most posts of
///                                                                  it unhandled at one time
/// Every posted body also goes to `post_log` unless it is null, each post is
/// answered after `post_delay` (and held by `stall` unless it is null) and
/// each page of a feed after `page_delay`. `feeds`, `own_feed`, `receive`,
/// `post_log`, `stall` and `outstanding` must outlive the server.
struct PostHandling {
  PostLog* post_log = nullptr;
  std::chrono::milliseconds post_delay{0};
  PostStall* stall = nullptr;
  OutstandingPosts* outstanding = nullptr;
};
void add_routes(httplib::Server& server, const std::map<std::string, Feed>& feeds,
                const Feed& own_feed, ReceiveApi& receive, PostHandling posts,
                std::chrono::milliseconds page_delay = std::chrono::milliseconds(0));

}  // namespace demo
