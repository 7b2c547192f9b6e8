#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace config {

/// Where a key is written.
enum class Level {
  kTop,     // a member of the configuration object
  kSource,  // a member of a `collect_urls` entry
  kBoth,    // either: a source's own value replaces the top-level one for it
  kInside,  // a member of the top-level object named by `section`
};

/// What start-up does with a value of the wrong form or out of range.
enum class OnBadValue {
  kRefused,     // start-up ends: "程序执行出错: {e}" and status 0
  kRunFails,    // start-up ends as a failed run: "程序异常: {e}" and status 1
  kWarned,      // a WARNING "配置问题: …", and the default (or the entry is left out)
  kTakenAsSet,  // a switch: any value is on or off (see README "switch")
};

/// One configuration key: everything reading, checking, documenting and
/// testing the key needs. A key with two meanings at its two levels has a
/// row per level.
struct KeyRow {
  std::string_view section;  // "" for the top level and sources; else the object it is in
  std::string_view key;
  Level level;
  std::string_view type;  // as the guides name it: integer, seconds, switch, text, list, object, …
  /// As both guides show it: a JSON literal (`3`, `"auto"`, `{}`), one of
  /// the words on, off, none, required, or "described" when the guides say
  /// it in words (the state file beside the configuration, the standard
  /// extra fields, …).
  std::string_view default_value;
  std::string_view range;  // the values that are kept; empty: any of its type
  OnBadValue on_bad;
  /// The form a refused value should have, as the refusal names it
  /// ("'threads' 应为整数，而不是…"); empty for keys that are never refused.
  std::string_view expected;
  std::string_view description;
};

/// Every key, in the order the guides list them.
std::span<const KeyRow> config_keys();

/// The row of `key` at `level` (kTop, kSource or kInside with `section`);
/// a kBoth row answers for either level. None for an unknown key.
const KeyRow* find_key(Level level, std::string_view key, std::string_view section = "");

/// The start of the refusal of `row`'s value: "'threads' 应为整数，而不是";
/// the caller adds the words for the value found. A key inside a section is
/// named by itself, the section's `logging.level` by its path.
std::string should_be(const KeyRow& row);

/// Edit distance (insertions, deletions, substitutions of bytes).
std::size_t edit_distance(std::string_view from, std::string_view to);

/// The known key of `level` (and `section`) nearest to an unknown `key`,
/// when one is near enough to be a slip of the keyboard.
std::optional<std::string_view> nearest_key(Level level, std::string_view key,
                                            std::string_view section = "");

/// One line "未知的配置项 '{path}'" (followed, when a known key is near, by
/// "，是否为 '{known path}'?") for every member of the configuration object
/// `document` that no row names: at the top level, in each `collect_urls`
/// entry (named `collect_urls[0].key`, counting from 0) and in each section
/// that has rows of its own (`proxy_pool.key`), in that order.
std::vector<std::string> unknown_keys(const common::Json& document);

/// Logs a WARNING "配置问题: " followed by each of unknown_keys(document).
/// Nothing else is done with such a member.
void warn_unknown_keys(const common::Json& document);

}  // namespace config
