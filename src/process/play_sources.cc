/*
 * Rewrites a record's play groups to suit the site: renames their codes, then drops the groups
 * whose code is not allowed. A group has no object of its own; it is a position shared by the
 * "$$$"-separated texts in kPlayFields, so a removal must take the same position out of each of
 * them. apply_play_sources reports the removed codes and whether a group is left, and leaves the
 * verdict to its caller.
 */
#include "process/play_sources.h"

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

void rename_groups(Json& item, const char* key,
                   const std::unordered_map<std::string, std::string>& renames) {
  std::string* codes = text_field(item, key);
  if (!codes || codes->empty()) return;
  std::vector<std::string> groups = common::split(*codes, kGroupSeparator);
  // Each code is looked up once, so renames do not chain: with a to b and b to c, "a$$$b" becomes
  // "b$$$c".
  for (auto& code : groups) {
    auto renamed = renames.find(code);
    if (renamed != renames.end()) code = renamed->second;
  }
  *codes = common::join(groups, kGroupSeparator);
}

}  // namespace

std::unordered_map<std::string, std::string> read_play_renames(const Json& map) {
  std::unordered_map<std::string, std::string> renames;
  if (!map.is_object()) return renames;
  for (const auto& [code, site_code] : map.items()) {
    if (site_code.is_string()) renames.emplace(code, site_code.get<std::string>());
  }
  return renames;
}

std::optional<std::unordered_set<std::string>> read_play_allowed(const Json& allow) {
  // An empty array means no limit, like a missing key. A non-empty array without any text gives an
  // empty set instead, which allows no group.
  if (!allow.is_array() || allow.empty()) return std::nullopt;
  std::unordered_set<std::string> allowed;
  for (const Json& code : allow) {
    if (code.is_string()) allowed.insert(code.get<std::string>());
  }
  return allowed;
}

PlaySourceRules read_play_source_rules(const Json& document) {
  return {read_play_renames(member(document, "play_from_map")),
          read_play_allowed(member(document, "play_from_allow"))};
}

PlaySourceChange apply_play_sources(Record& record, const PlaySourceRules& rules) {
  PlaySourceChange change;
  Json& item = record.fields();
  if (!item.is_object()) return change;
  if (!rules.renames.empty()) {
    rename_groups(item, "vod_play_from", rules.renames);
    rename_groups(item, "vod_down_from", rules.renames);
  }

  // Read after the renaming, so the allowed list is compared with the new codes.
  const std::string* from = text_field(item, "vod_play_from");
  if (!rules.allowed || !from || from->empty()) return change;

  std::vector<std::string> codes = common::split(*from, kGroupSeparator);
  std::vector<std::size_t> kept;
  for (std::size_t group = 0; group < codes.size(); ++group) {
    if (rules.allowed->count(codes[group])) {
      kept.push_back(group);
    } else {
      change.removed.push_back(codes[group]);
    }
  }
  if (change.removed.empty()) return change;
  change.no_play_group_left = kept.empty();

  // With codes "a$$$b$$$c" and b not allowed, positions 0 and 2 are kept, so links "x$$$y$$$z"
  // become "x$$$z".
  for (const char* key : kPlayFields) {
    std::string* field = text_field(item, key);
    if (!field || field->empty()) continue;
    std::vector<std::string> groups = common::split(*field, kGroupSeparator);
    std::vector<std::string> remaining;
    for (std::size_t group : kept) {
      // A field may hold fewer groups than there are codes, so positions past its end are skipped.
      // Each kept position occurs once, so no moved-out text is read again.
      if (group < groups.size()) remaining.push_back(std::move(groups[group]));
    }
    *field = common::join(remaining, kGroupSeparator);
  }
  return change;
}

}  // namespace process
