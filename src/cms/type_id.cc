#include "cms/type_id.h"

#include "common/failure.h"
#include "common/values.h"

namespace cms {

using common::Json;

std::optional<std::string> remap_type_id(Json& item, const Json& config,
                                         const Json& category_mapping) {
  if (!common::member_set(config, "enable_name_mapping")) return std::nullopt;
  Json type_name = common::member_or(item, "type_name", Json());
  if (!common::is_set(type_name)) return std::nullopt;

  Json configured_default = common::member_or(config, "default_type_id", Json(0));
  auto default_id = common::to_integer(configured_default);
  if (!default_id) {
    throw common::Failure("'default_type_id' must be a whole number, not " +
                          common::repr_form(configured_default));
  }
  if (type_name.is_string() && category_mapping.is_object()) {
    auto mapped = category_mapping.find(type_name.get_ref<const std::string&>());
    if (mapped != category_mapping.end()) {
      item["type_id"] = *mapped;
      return "找到分类映射: " + common::text_form(type_name) + " -> " + common::text_form(*mapped);
    }
  }
  if (common::is_set(configured_default)) {
    item["type_id"] = *default_id;
    return "未找到分类映射，使用默认ID: " + std::to_string(*default_id);
  }
  return std::nullopt;
}

std::optional<std::int64_t> final_type_id(const Json& item) {
  return common::to_integer(common::member_or(item, "type_id", Json(0)));
}

}  // namespace cms
