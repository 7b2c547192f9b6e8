#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "catalog.h"

namespace demo {

/// The receive API of a MacCMS v10 site (api.php/receive/vod), kept in
/// memory: records by name, the same checks and the same reply bodies as a
/// live v10 site. A new record keeps every posted field; play groups are what
/// a post can change on a known record (the site's default update rule),
/// other fields keep their first values. Play groups whose code is not one of
/// the site's players are dropped without a word, as a v10 site does.
/// Safe for several threads.
class ReceiveApi {
 public:
  struct Settings {
    std::string pass;                   // the site's receive password
    bool data_replies = false;          // add the {total, insert, update} counts
    std::map<std::string, long> types;  // category name → type id
    std::set<std::string> players;      // play-source codes the site plays; empty: all
    bool utf8_table = false;            // the database refuses 4-byte characters
  };

  explicit ReceiveApi(Settings settings) : settings_(std::move(settings)) {}

  /// The reply to one post whose fields the site has decoded; null when the
  /// database refused the insert (the site then answers with an empty body).
  /// A new record's insert first calls `before_insert` when it is set,
  /// without the lock: the record found missing is then inserted whatever
  /// came meanwhile, as a site's SELECT and INSERT of two workers interleave.
  Json receive(const std::map<std::string, std::string>& fields,
               const std::function<void()>& before_insert = {});

  /// Every stored record, in the order they were first added.
  Json records() const;

  /// Whether a video named `name` is stored.
  bool has_record(const std::string& name) const;

 private:
  Json store(const std::map<std::string, std::string>& fields,
             const std::function<void()>& before_insert);

  Settings settings_;
  mutable std::mutex mutex_;
  std::vector<Json> records_;                   // guarded by mutex_
  std::map<std::string, std::size_t> by_name_;  // guarded by mutex_: the latest of a name
};

}  // namespace demo
