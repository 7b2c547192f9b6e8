// The English and the Chinese guide document the configuration table's keys
// with its defaults: a key or a default that one guide, or the table, has
// and another has not fails here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "support/files.h"

namespace {

using config::Level;

struct GuideRow {
  std::vector<std::string> keys;      // the backquoted names of the first cell
  std::string default_cell;           // the second cell as written
  std::vector<std::string> defaults;  // the backquoted values of the second cell
};

std::vector<std::string> backquoted(const std::string& cell) {
  std::vector<std::string> found;
  for (auto open = cell.find('`'); open != std::string::npos;) {
    auto close = cell.find('`', open + 1);
    found.push_back(cell.substr(open + 1, close - open - 1));
    open = cell.find('`', close + 1);
  }
  return found;
}

// The rows of each table in the section headed `heading` (up to the next
// section of the same level), table by table.
std::vector<std::vector<GuideRow>> guide_tables(const std::string& file,
                                                const std::string& heading) {
  std::istringstream text(
      testing_support::read_file(std::string(COLLECTOR_SOURCE_DIR) + "/" + file));
  std::vector<std::vector<GuideRow>> tables;
  bool inside = false, in_table = false;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == heading;
    const bool table_line = inside && line.rfind("|", 0) == 0;
    if (table_line && !in_table) tables.emplace_back();
    in_table = table_line;
    if (!table_line || line.rfind("| `", 0) != 0) continue;
    const auto first_end = line.find(" |", 1);
    const auto second_end = line.find(" |", first_end + 2);
    GuideRow row;
    row.keys = backquoted(line.substr(1, first_end - 1));
    row.default_cell = line.substr(first_end + 3, second_end - first_end - 3);
    row.defaults = backquoted(row.default_cell);
    tables.back().push_back(row);
  }
  return tables;
}

// Where a guide's key is: the first table holds the top-level keys (and
// `logging.level`), the second a source's, the third the pool's.
struct Place {
  Level level;
  std::string section;
  std::string key;
  auto operator<=>(const Place&) const = default;
};

Place place_of(std::size_t table, const std::string& key) {
  if (table == 1) return {Level::kSource, "", key};
  if (table == 2) return {Level::kInside, "proxy_pool", key};
  if (auto dot = key.find('.'); dot != std::string::npos) {
    return {Level::kInside, key.substr(0, dot), key.substr(dot + 1)};
  }
  return {Level::kTop, "", key};
}

struct Documented {
  std::string cell;
  std::string value;  // the backquoted default that goes with this key; empty: none
  std::vector<std::string> values;
};

std::map<Place, Documented> documented(const std::string& file, const std::string& heading) {
  std::map<Place, Documented> keys;
  const auto tables = guide_tables(file, heading);
  EXPECT_EQ(tables.size(), 3u) << file;
  for (std::size_t table = 0; table < tables.size(); ++table) {
    for (const GuideRow& row : tables[table]) {
      for (std::size_t i = 0; i < row.keys.size(); ++i) {
        // "`min_request_delay`, `max_request_delay` | `0.5`, `2.0`": one
        // default per key.
        std::string value = row.defaults.size() == row.keys.size() ? row.defaults[i]
                            : row.defaults.size() == 1             ? row.defaults[0]
                                                                   : "";
        keys[place_of(table, row.keys[i])] = {row.default_cell, value, row.defaults};
      }
    }
  }
  return keys;
}

std::string shown(const Place& place) {
  return place.section.empty() ? place.key : place.section + "." + place.key;
}

// The words each guide writes for a default that is no JSON value.
bool says(const std::string& cell, const std::string& word, bool chinese) {
  static const std::map<std::string, std::vector<std::string>> english = {
      {"on", {"on"}}, {"off", {"off"}}, {"none", {"none"}}, {"required", {"—", "— (required)"}}};
  static const std::map<std::string, std::vector<std::string>> zh = {
      {"on", {"开"}}, {"off", {"关"}}, {"none", {"无", "不限"}}, {"required", {"必填"}}};
  for (const std::string& text : (chinese ? zh : english).at(word)) {
    if (cell == text) return true;
  }
  return false;
}

bool is_word(std::string_view value) {
  return value == "on" || value == "off" || value == "none" || value == "required";
}

// Which places the guides must list: every key except the members of
// sections the guides describe in their section's own row (`notify`), and
// a section documented by its members (`logging` as `logging.level`).
std::set<Place> expected_places(const std::map<Place, Documented>& english) {
  std::set<std::string> dotted_sections;
  for (const auto& [place, doc] : english) {
    if (place.level == Level::kInside && place.section != "proxy_pool") {
      dotted_sections.insert(place.section);
    }
  }
  std::set<Place> places;
  for (const config::KeyRow& row : config::config_keys()) {
    const std::string key(row.key), section(row.section);
    if (row.level == Level::kInside) {
      if (section == "proxy_pool" || dotted_sections.contains(section)) {
        places.insert({Level::kInside, section, key});
      }
      continue;
    }
    if (row.level != Level::kSource && !dotted_sections.contains(key)) {
      places.insert({Level::kTop, "", key});
    }
    if (row.level != Level::kTop) places.insert({Level::kSource, "", key});
  }
  return places;
}

const config::KeyRow* row_of(const Place& place) {
  return config::find_key(place.level, place.key, place.section);
}

TEST(ReadmeKeys, BothGuidesDocumentTheTableWithItsDefaults) {
  const auto english = documented("README.md", "## Configuration reference");
  const auto chinese = documented("README.zh-CN.md", "## 配置项一览");
  const std::set<Place> expected = expected_places(english);
  ASSERT_GT(expected.size(), 40u);
  for (const auto* guide : {&english, &chinese}) {
    const char* name = guide == &english ? "README.md" : "README.zh-CN.md";
    for (const Place& place : expected) {
      EXPECT_TRUE(guide->contains(place)) << name << " lacks " << shown(place);
    }
    for (const auto& [place, doc] : *guide) {
      EXPECT_TRUE(expected.contains(place))
          << name << " documents " << shown(place) << ", which the table does not list there";
    }
  }
  for (const Place& place : expected) {
    const config::KeyRow* row = row_of(place);
    ASSERT_TRUE(row) << shown(place);
    if (!english.contains(place) || !chinese.contains(place)) continue;
    const Documented& en = english.at(place);
    const Documented& zh = chinese.at(place);
    const std::string value(row->default_value);
    // A source's own value of a key it shares with the top level defaults
    // to the top-level one, which both guides say in their own words.
    const bool described =
        value == "described" || (row->level == Level::kBoth && place.level == Level::kSource);
    if (described) {
      EXPECT_EQ(en.values, zh.values) << shown(place) << ": " << en.cell << " / " << zh.cell;
    } else if (is_word(value)) {
      EXPECT_TRUE(says(en.cell, value, false)) << shown(place) << ": README.md says " << en.cell;
      EXPECT_TRUE(says(zh.cell, value, true))
          << shown(place) << ": README.zh-CN.md says " << zh.cell;
    } else {
      EXPECT_EQ(en.value, value) << shown(place) << ": README.md says " << en.cell;
      EXPECT_EQ(zh.value, value) << shown(place) << ": README.zh-CN.md says " << zh.cell;
    }
  }
}

}  // namespace
