#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/json.h"
#include "process/record.h"

namespace process {

/// The play-source settings. A MacCMS site silently drops a play group whose
/// code is not one of its players, so the codes are settled before posting:
/// - `renames` (`play_from_map`: feed code → site code) renames each
///   "$$$"-separated group of `vod_play_from` and `vod_down_from`;
/// - `allowed` (`play_from_allow`: site codes) removes every play group whose
///   code is not in it from `vod_play_from`, `vod_play_url`,
///   `vod_play_server` and `vod_play_note` together, so the groups stay
///   aligned.
struct PlaySourceRules {
  std::unordered_map<std::string, std::string> renames;
  /// Set when the allow list is in force: a non-empty list, even one that
  /// holds no text and so allows nothing.
  std::optional<std::unordered_set<std::string>> allowed;
};

/// Reads `play_from_map` and `play_from_allow` of `document`. Settings of the
/// wrong kind count as missing (the configuration check reports them), and
/// entries that are not texts are left out. Never throws.
PlaySourceRules read_play_source_rules(const common::Json& document);

/// The renames of a `play_from_map` value, the same way (a source's own
/// value at start-up).
std::unordered_map<std::string, std::string> read_play_renames(const common::Json& map);

/// The allow list of a `play_from_allow` value, the same way.
std::optional<std::unordered_set<std::string>> read_play_allowed(const common::Json& allow);

/// What the play-source settings did to one record.
struct PlaySourceChange {
  std::vector<std::string> removed;  // site codes of the play groups taken out, in order
  bool no_play_group_left = false;   // the item had play groups and lost every one
};

/// Applies `rules` to the video fields of `record`. Fields that are not
/// texts, and an empty `vod_play_from`, are left as they are.
PlaySourceChange apply_play_sources(Record& record, const PlaySourceRules& rules);

}  // namespace process
