#pragma once

#include <map>
#include <mutex>
#include <string>

#include "catalog.h"

namespace demo {

/// The posts of each record the site has received and not yet handled
/// (stored, or answered otherwise), and the most of them it had at one time:
/// two at once are copies that can both pass the duplicate check. Safe for
/// several threads.
class OutstandingPosts {
 public:
  /// Counts a post of `name` from its arrival to the end of its scope.
  class Post {
   public:
    Post(OutstandingPosts& posts, std::string name);
    ~Post();
    Post(const Post&) = delete;
    Post& operator=(const Post&) = delete;

   private:
    OutstandingPosts& posts_;
    std::string name_;
  };

  /// Name → the most posts of it outstanding at one time, for every name posted.
  Json most_at_once() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int> now_;   // guarded by mutex_
  std::map<std::string, int> most_;  // guarded by mutex_
};

}  // namespace demo
