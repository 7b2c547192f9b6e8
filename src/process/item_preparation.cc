#include "process/item_preparation.h"

#include <cstdint>
#include <string>

#include "common/failure.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"
#include "process/category_mapping.h"
#include "process/item_fields.h"

namespace process {

using common::Json;

namespace {

// `enable_name_mapping` counts as on when it is missing.
const Json kMappingOn = true;

void assign_type_id(Json& item, bool name_mapping, const CategoryMapping& mapping,
                    std::int64_t default_id) {
  static const Json no_text = "";
  // A copy: storing `type_id` may move the item's members.
  const Json original_type_name = member(item, "type_name", no_text);
  if (common::debug_enabled()) {
    common::log_debug("处理数据: 标题=" + common::text_form(member(item, "vod_name", no_text)) +
                      ", 原始分类=" + common::text_form(original_type_name));
  }

  if (name_mapping &&
      (common::is_set(original_type_name) || common::member_set(item, "vod_name"))) {
    std::optional<std::int64_t> id = map_category(item, mapping);
    if (id && *id > 0) {
      item["type_id"] = *id;
      common::log_debug("映射分类ID成功: " + common::text_form(original_type_name) + " -> " +
                        std::to_string(*id));
    } else {
      item["type_id"] = default_id;
      common::log_debug("映射分类ID失败，使用默认ID: " + std::to_string(default_id));
    }
  } else {
    item["type_id"] = default_id;
    common::log_debug("未启用分类映射，使用默认ID: " + std::to_string(default_id));
  }
}

void append_remark(Json& item, const std::string& remark, ContentKind kind) {
  const std::string field(describe(kind).remarks_field);
  const Json& existing = common::first_set(item, field, "remark");
  std::string updated = remark;
  if (common::is_set(existing)) {
    const std::string& current = require_text(existing, "数据项的备注");
    updated = current + " - " + remark;
  }
  item[field] = updated;
  if (item.contains("remark")) item["remark"] = updated;
}

void prepare_item(Json& item, const PreparationRules& rules, const CategoryMapping& mapping,
                  bool has_remark, const std::string& remark_text, ContentKind kind) {
  require_object(item);
  if (describe(kind).has_categories)
    assign_type_id(item, rules.name_mapping, mapping, rules.default_type_id);
  if (has_remark) append_remark(item, remark_text, kind);
}

}  // namespace

PreparationRules read_preparation_rules(const Json& document) {
  const Json& name_mapping = member(document, "enable_name_mapping", kMappingOn);
  return {common::is_set(name_mapping), common::text_form(name_mapping),
          common::to_integer(member(document, "default_type_id")).value_or(0)};
}

Json& process_collected_data(Json& data_list, const Json& remark, const PreparationRules& rules,
                             const CategoryMapping& mapping, const ItemFailure& on_failure,
                             ContentKind kind) {
  if (!common::is_set(data_list)) {
    common::log_warning("没有数据需要处理");
    data_list = Json::array();
    return data_list;
  }
  if (!data_list.is_array()) {
    throw common::Failure(common::FailureKind::kForm,
                          "数据列表不是列表，而是" + common::kind_words(data_list));
  }

  const std::string count = std::to_string(data_list.size());
  common::log_debug("开始处理 " + count + " 条数据");
  common::log_debug("分类映射状态: 启用=" + rules.name_mapping_shown +
                    ", 规则数量=" + std::to_string(mapping.size()));

  const bool has_remark = common::is_set(remark);
  const std::string remark_text = has_remark ? common::text_form(remark) : std::string();

  for (std::size_t index = 0; index < data_list.size(); ++index) {
    Json& item = data_list[index];
    if (!on_failure) {
      prepare_item(item, rules, mapping, has_remark, remark_text, kind);
      continue;
    }
    try {
      prepare_item(item, rules, mapping, has_remark, remark_text, kind);
    } catch (const std::exception& failure) {
      on_failure(index, failure);
    }
  }

  common::log_info("处理完成 " + count + " 条数据");
  return data_list;
}

}  // namespace process
