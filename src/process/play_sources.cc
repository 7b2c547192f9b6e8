#include "process/play_sources.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/text.h"
#include "process/item_fields.h"

namespace process {

using common::Json;

namespace {

constexpr std::string_view kGroupSeparator = "$$$";

// The fields of a play group, in the order MacCMS keeps them aligned.
constexpr const char* kPlayFields[] = {"vod_play_from", "vod_play_url", "vod_play_server",
                                       "vod_play_note"};

std::string* text_field(Json& item, const char* key) {
  auto value = item.find(key);
  return value != item.end() && value->is_string() ? &value->get_ref<std::string&>() : nullptr;
}

void rename_groups(Json& item, const char* key, const Json& map) {
  std::string* codes = text_field(item, key);
  if (!codes || codes->empty()) return;
  std::vector<std::string> groups = common::split(*codes, kGroupSeparator);
  for (auto& code : groups) {
    auto renamed = map.find(code);
    if (renamed != map.end() && renamed->is_string()) code = renamed->get<std::string>();
  }
  *codes = common::join(groups, kGroupSeparator);
}

bool allowed(const Json& allow, const std::string& code) {
  return std::any_of(allow.begin(), allow.end(),
                     [&](const Json& entry) { return entry.is_string() && entry == code; });
}

}  // namespace

PlaySourceChange apply_play_sources(Json& item, const Json& config) {
  PlaySourceChange change;
  if (!item.is_object()) return change;
  const Json& map = member(config, "play_from_map");
  if (map.is_object()) {
    rename_groups(item, "vod_play_from", map);
    rename_groups(item, "vod_down_from", map);
  }

  const Json& allow = member(config, "play_from_allow");
  const std::string* from = text_field(item, "vod_play_from");
  if (!allow.is_array() || allow.empty() || !from || from->empty()) return change;

  std::vector<std::string> codes = common::split(*from, kGroupSeparator);
  std::vector<std::size_t> kept;
  for (std::size_t group = 0; group < codes.size(); ++group) {
    if (allowed(allow, codes[group])) {
      kept.push_back(group);
    } else {
      change.removed.push_back(codes[group]);
    }
  }
  if (change.removed.empty()) return change;
  change.no_play_group_left = kept.empty();

  for (const char* key : kPlayFields) {
    std::string* field = text_field(item, key);
    if (!field || field->empty()) continue;
    std::vector<std::string> groups = common::split(*field, kGroupSeparator);
    std::vector<std::string> remaining;
    for (std::size_t group : kept) {
      if (group < groups.size()) remaining.push_back(std::move(groups[group]));
    }
    *field = common::join(remaining, kGroupSeparator);
  }
  return change;
}

}  // namespace process
