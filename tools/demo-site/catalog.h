#pragma once

#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

/// One collection feed of the sample data: its category list, its records
/// and how many records a page holds unless the request says. A generated
/// feed holds only patterns and makes each record when a page asks for it.
struct Feed {
  Json classes;
  Json records;               // the records, or the patterns of a generated feed
  std::size_t generated = 0;  // records of a generated feed; 0: not generated
  int page_size = 20;

  std::size_t size() const { return generated > 0 ? generated : records.size(); }
  /// Record `index` (below size()).
  Json record(std::size_t index) const;
};

/// A feed of `count` records (20 a page) made from the records of `patterns`
/// in turn, each with an id and a name of its own, so every one is new to a
/// site; the records are made as pages are asked for, so any count fits.
Feed generated_feed(const Feed& patterns, std::size_t count);

/// The feeds of `data_dir`/feeds, named by their file names without
/// ".json". Throws std::runtime_error for a missing or malformed file.
std::map<std::string, Feed> load_feeds(const std::string& data_dir);

/// The demo site's own categories (`data_dir`/types.json): a `class` list of
/// {type_id, type_pid, type_name}, as its own feed serves it.
Json load_site_classes(const std::string& data_dir);

/// Name → type id of `classes`, used to file a record that arrives with a
/// category name only.
std::map<std::string, long> type_ids(const Json& classes);

/// The codes of the demo site's players (`data_dir`/players.json, a list):
/// a posted play group with any other code is dropped, as a v10 site does.
/// Empty when the file is missing: then every code plays.
std::set<std::string> load_players(const std::string& data_dir);

}  // namespace demo
