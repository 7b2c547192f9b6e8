/*
 * Turns the import's re-mapping settings into rules and applies them to one record at a time. A
 * category name found in the mapping wins over a configured default, and the message returned
 * tells which of the two was used.
 */
#include "cms/type_id.h"

#include "common/values.h"

namespace cms {

using common::Json;

TypeIdRules read_type_id_rules(const Json& document) {
  TypeIdRules rules;
  rules.enabled = common::member_set(document, "enable_name_mapping");
  set_default_type_id(rules, common::member_or(document, "default_type_id", Json(0)));
  return rules;
}

void set_default_type_id(TypeIdRules& rules, const Json& configured) {
  // Text "0" and number 0 both give id 0, so the id alone cannot tell whether a default was
  // configured; remap_type_id goes by the flag.
  rules.default_id = common::to_integer(configured).value_or(0);
  rules.default_configured = common::is_set(configured);
}

std::optional<std::string> remap_type_id(process::Record& record, const TypeIdRules& rules,
                                         const process::CategoryMapping& category_mapping) {
  if (!rules.enabled) return std::nullopt;
  // A copy: storing `type_id` may move the record's members.
  Json type_name = record.type_name();
  // A record without a type name keeps its id even when a default is configured.
  if (!common::is_set(type_name)) return std::nullopt;

  const std::int64_t default_id = rules.default_id;
  if (type_name.is_string()) {
    if (auto mapped = category_mapping.find(type_name.get_ref<const std::string&>())) {
      record.set_type_id(*mapped);
      return "找到分类映射: " + common::text_form(type_name) + " -> " + std::to_string(*mapped);
    }
  }
  if (rules.default_configured) {
    record.set_type_id(default_id);
    return "未找到分类映射，使用默认ID: " + std::to_string(default_id);
  }
  return std::nullopt;
}

std::optional<std::int64_t> final_type_id(const process::Record& record) {
  return common::to_integer(record.type_id());
}

}  // namespace cms
