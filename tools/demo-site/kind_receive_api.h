#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "catalog.h"

namespace demo {

/// The receive APIs of a MacCMS v10 site's other modules (api.php/receive/
/// art, manga, actor, role), kept in memory apart from the videos, with the
/// site's default collection settings: the same checks, duplicate rules,
/// update rules and reply bodies as a live v10 site, and an empty reply
/// where the site's database refuses a row (a column it needs was not
/// posted). Safe for several threads.
class KindReceiveApi {
 public:
  /// `kind` is "art", "manga", "actor" or "role"; `video_known` tells
  /// whether the site has a video of that name (roles link to one).
  KindReceiveApi(std::string kind, std::string pass,
                 std::function<bool(const std::string&)> video_known);

  /// The reply body to one post whose fields the site has decoded.
  std::string receive(const std::map<std::string, std::string>& fields);

  /// Every stored record, in the order they were first added.
  Json records() const;

 private:
  std::string kind_;
  std::string pass_;
  std::function<bool(const std::string&)> video_known_;
  mutable std::mutex mutex_;
  std::vector<Json> records_;  // guarded by mutex_
};

}  // namespace demo
