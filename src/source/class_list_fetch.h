#pragma once

#include <string>

#include "net/transport.h"
#include "source/class_list.h"

namespace source {

/// A site's video categories, from its feed at `feed_url`: the JSON class
/// list (it has the parents) narrowed to the ids of the XML one (see
/// video_categories); either alone when the other cannot be had. Requests go
/// straight to the site, once each. Throws ClassListError, with the JSON
/// request's reason, when neither list can be used.
ClassListPage fetch_video_categories(net::Transport& transport, const std::string& feed_url);

/// A class list saved in a file: an `ac=list` reply or its `class` entries.
/// Throws ClassListError when the file cannot be read or used.
ClassListPage read_class_list_file(const std::string& path);

}  // namespace source
