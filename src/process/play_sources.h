#pragma once

#include <string>
#include <vector>

#include "common/json.h"

namespace process {

/// What the play-source settings did to one item.
struct PlaySourceChange {
  std::vector<std::string> removed;  // site codes of the play groups taken out, in order
  bool no_play_group_left = false;   // the item had play groups and lost every one
};

/// A MacCMS site silently drops a play group whose code is not one of its
/// players, so the codes are settled before posting, from the configuration:
/// - `play_from_map` (object: feed code → site code) renames each
///   "$$$"-separated group of `vod_play_from` and `vod_down_from`;
/// - `play_from_allow` (list of site codes; an empty list allows all) removes
///   every play group whose code is not in it from `vod_play_from`,
///   `vod_play_url`, `vod_play_server` and `vod_play_note` together, so the
///   groups stay aligned.
/// Settings of the wrong kind are ignored (the configuration check reports
/// them), and so are entries that are not texts. Item fields that are not
/// texts, and an empty `vod_play_from`, are left as they are.
PlaySourceChange apply_play_sources(common::Json& item, const common::Json& config);

}  // namespace process
