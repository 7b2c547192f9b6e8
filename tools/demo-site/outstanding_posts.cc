/*
 * Counts the posts in progress for each name under one mutex: a Post raises the count when made
 * and lowers it when destroyed, while the peak in `most_` only ever grows.
 */
#include "outstanding_posts.h"

#include <algorithm>

namespace demo {

OutstandingPosts::Post::Post(OutstandingPosts& posts, std::string name)
    : posts_(posts), name_(std::move(name)) {
  std::lock_guard<std::mutex> guard(posts_.mutex_);
  int& count = posts_.now_[name_];
  ++count;
  int& most = posts_.most_[name_];
  most = std::max(most, count);
}

OutstandingPosts::Post::~Post() {
  std::lock_guard<std::mutex> guard(posts_.mutex_);
  --posts_.now_[name_];
}

Json OutstandingPosts::most_at_once() const {
  std::lock_guard<std::mutex> guard(mutex_);
  Json most = Json::object();
  for (const auto& [name, count] : most_) most[name] = count;
  return most;
}

}  // namespace demo
