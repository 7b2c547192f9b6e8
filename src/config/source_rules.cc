#include "config/source_rules.h"

#include "common/logger.h"
#include "common/values.h"
#include "config/config_check.h"

namespace config {

using common::Json;

namespace {

constexpr const char* kOwnKeys[] = {"category_mapping", "default_type_id", "play_from_map",
                                    "play_from_allow"};

// The source's entries first, then the top-level ones it does not name.
process::CategoryMapping merged_mapping(const Json& own, const process::CategoryMapping& top) {
  process::CategoryMapping merged = convert_category_mapping(own);
  for (const auto& entry : top.entries()) {
    if (!merged.find(entry.name)) merged.set(entry.name, entry.id);
  }
  return merged;
}

}  // namespace

std::map<std::size_t, SourceRules> read_source_rules(const Json& document,
                                                     const process::CategoryMapping& top_mapping) {
  std::map<std::size_t, SourceRules> rules;
  const Json& sources = common::member_or(document, "collect_urls", Json::array());
  if (!sources.is_array()) return rules;
  for (std::size_t index = 0; index < sources.size(); ++index) {
    const Json& entry = sources[index];
    if (!entry.is_object()) continue;
    Json own_document = document;
    bool own = false;
    for (const char* key : kOwnKeys) {
      if (auto found = entry.find(key); found != entry.end()) {
        own_document[key] = *found;
        own = true;
      }
    }
    if (!own) continue;
    const Json& own_mapping = common::member_or(entry, "category_mapping", Json::object());
    if (!own_mapping.is_object()) {
      common::log_warning("配置问题: 第 " + std::to_string(index + 1) +
                          " 个采集源的 'category_mapping' 应为对象，而不是" +
                          common::kind_words(own_mapping) + "，使用顶层的分类映射");
    }
    process::CategoryMapping mapping =
        merged_mapping(own_mapping.is_object() ? own_mapping : Json::object(), top_mapping);
    own_document["category_mapping"] = mapping.to_json();
    rules.emplace(index, SourceRules{mapping, process::read_validation_rules(own_document),
                                     process::read_preparation_rules(own_document),
                                     cms::read_type_id_rules(own_document)});
  }
  return rules;
}

}  // namespace config
