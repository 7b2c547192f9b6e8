#pragma once

#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

/// One collection feed of the sample data: its category list, its records
/// and how many records a page holds unless the request says.
struct Feed {
  Json classes;
  Json records;
  int page_size = 20;
};

/// The feeds of `data_dir`/feeds, named by their file names without
/// ".json". Throws std::runtime_error for a missing or malformed file.
std::map<std::string, Feed> load_feeds(const std::string& data_dir);

/// The demo site's own categories (`data_dir`/types.json): name → type id,
/// used to file a record that arrives with a category name only.
std::map<std::string, long> load_types(const std::string& data_dir);

/// The codes of the demo site's players (`data_dir`/players.json, a list):
/// a posted play group with any other code is dropped, as a v10 site does.
/// Empty when the file is missing: then every code plays.
std::set<std::string> load_players(const std::string& data_dir);

}  // namespace demo
