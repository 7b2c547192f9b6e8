/*
 * Builds one source's record rules by copying the top-level rules and overriding the copy key by
 * key. An entry that sets no shared key yields nothing. Each key is handled independently, so one
 * that is absent leaves its part of the copy as it was.
 */
#include "config/source_settings.h"

#include "common/logger.h"
#include "common/values.h"
#include "config/config_check.h"
#include "process/play_sources.h"

namespace config {

using common::Json;

namespace {

// Gates the whole function: an overridable key missing here would be ignored in an entry that sets
// no other.
constexpr const char* kSharedKeys[] = {"category_mapping", "default_type_id", "play_from_map",
                                       "play_from_allow", "years"};

// The source's entries first, then the top-level ones it does not name.
process::CategoryMapping merged_mapping(const Json& own, const process::CategoryMapping& top) {
  process::CategoryMapping merged = convert_category_mapping(own);
  for (const auto& entry : top.entries()) {
    // Own {A: 9} over top {A: 1, B: 2} gives A 9 and B 2; without the check, A could fall back to
    // 1.
    if (!merged.find(entry.name)) merged.set(entry.name, entry.id);
  }
  return merged;
}

}  // namespace

std::optional<SourceSettings> read_source_settings(const Json& entry, std::size_t number,
                                                   const RecordRules& top) {
  if (!entry.is_object() ||
      std::none_of(std::begin(kSharedKeys), std::end(kSharedKeys),
                   [&entry](const char* key) { return entry.contains(key); })) {
    return std::nullopt;
  }
  SourceSettings own{top.category_mapping, top.validation, top.preparation, top.type_ids};
  if (auto mapping = entry.find("category_mapping"); mapping != entry.end()) {
    if (mapping->is_object()) {
      own.category_mapping = merged_mapping(*mapping, top.category_mapping);
    } else {
      common::log_warning("配置问题: 第 " + std::to_string(number) +
                          " 个采集源的 'category_mapping' 应为对象，而不是" +
                          common::kind_words(*mapping) + "，使用顶层的分类映射");
    }
  }
  if (auto id = entry.find("default_type_id"); id != entry.end()) {
    cms::set_default_type_id(own.type_ids, *id);
    // The default id is held in two places; without this copy, preparation would keep the
    // top-level one.
    own.preparation.default_type_id = own.type_ids.default_id;
  }
  if (auto map = entry.find("play_from_map"); map != entry.end()) {
    // Replaces the top-level renames whole, unlike the category mapping, which is merged.
    own.validation.play_sources.renames = process::read_play_renames(*map);
  }
  if (auto allow = entry.find("play_from_allow"); allow != entry.end()) {
    own.validation.play_sources.allowed = process::read_play_allowed(*allow);
  }
  // One of another form is ignored: the top-level range stays.
  if (auto years = process::read_years(entry, "第 " + std::to_string(number) + " 个采集源的 ")) {
    own.validation.years = years;
  }
  return own;
}

}  // namespace config
