/*
 * Loads the demo site's sample data from JSON files under one folder and produces feed records by
 * index. A loaded feed keeps its records as they were parsed; a generated one keeps only the
 * patterns and a count, and builds each record from its index when asked, so repeated calls give
 * the same result. Unreadable files, bad JSON and the shapes checked here become
 * std::runtime_error with the path in the message, so a caller can tell which file failed.
 */
#include "catalog.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace demo {

namespace {

constexpr std::size_t kFirstGeneratedId = 100000;

Json read_json(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  try {
    return Json::parse(file);
  } catch (const Json::exception& failure) {
    throw std::runtime_error(path.string() + ": " + failure.what());
  }
}

}  // namespace

std::map<std::string, Feed> load_feeds(const std::string& data_dir) {
  std::map<std::string, Feed> feeds;
  std::filesystem::path folder = std::filesystem::path(data_dir) / "feeds";
  if (!std::filesystem::is_directory(folder))
    throw std::runtime_error("no folder " + folder.string());
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    Json document = read_json(entry.path());
    Feed feed;
    // An absent class or list becomes an empty array, so a file holding just {} loads as an empty
    // feed of 20 a page.
    feed.classes = document.value("class", Json::array());
    feed.records = document.value("list", Json::array());
    feed.page_size = document.value("page_size", 20);
    if (!feed.records.is_array() || feed.page_size < 1) {
      throw std::runtime_error(entry.path().string() + ": needs a list and a page_size above 0");
    }
    feeds[entry.path().stem().string()] = std::move(feed);
  }
  return feeds;
}

Json Feed::record(std::size_t index) const {
  if (generated == 0) return records[index];
  // Patterns repeat in a cycle: with 3 patterns, index 7 copies pattern 1, then gets vod_id 100007
  // and " 7" after its name. The modulus needs at least one pattern, which generated_feed()
  // checks.
  Json made = records[index % records.size()];
  made["vod_id"] = kFirstGeneratedId + index;
  made["vod_name"] = made.value("vod_name", "") + " " + std::to_string(index);
  return made;
}

Feed generated_feed(const Feed& patterns, std::size_t count) {
  if (patterns.records.empty()) throw std::runtime_error("no records to generate a feed from");
  Feed feed;
  feed.classes = patterns.classes;
  feed.records = patterns.records;
  feed.generated = count;
  feed.page_size = 20;
  return feed;
}

Json load_site_classes(const std::string& data_dir) {
  std::filesystem::path path = std::filesystem::path(data_dir) / "types.json";
  Json classes = read_json(path);
  if (!classes.is_array()) throw std::runtime_error(path.string() + ": needs a class list");
  return classes;
}

std::map<std::string, long> type_ids(const Json& classes) {
  std::map<std::string, long> types;
  for (const auto& category : classes) {
    // at() throws when a category lacks either key; when two share a name, the later id wins.
    types[category.at("type_name").get<std::string>()] = category.at("type_id").get<long>();
  }
  return types;
}

std::set<std::string> load_players(const std::string& data_dir) {
  std::set<std::string> players;
  std::filesystem::path path = std::filesystem::path(data_dir) / "players.json";
  if (!std::filesystem::exists(path)) return players;
  Json document = read_json(path);
  if (!document.is_array()) throw std::runtime_error(path.string() + ": needs a list of codes");
  for (const auto& code : document) players.insert(code.get<std::string>());
  return players;
}

}  // namespace demo
