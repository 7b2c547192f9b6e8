/*
 * Readies records for import by changing them in place: process_collected_data runs prepare_item
 * on each one, which sets the category id and then appends the remark. The settings come from
 * read_preparation_rules, and the category mapping is passed in already built. A record that fails
 * part way keeps what was already written to it.
 */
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

void assign_type_id(Record& record, bool name_mapping, const CategoryMapping& mapping,
                    std::int64_t default_id) {
  static const Json no_text = "";
  // The mapping's title is a video's name whatever the record's kind.
  const Json& video_name = record.member("vod_name", no_text);
  // A copy: storing `type_id` may move the record's members.
  const Json original_type_name = record.member("type_name", no_text);
  if (common::debug_enabled()) {
    common::log_debug("处理数据: 标题=" + common::text_form(video_name) +
                      ", 原始分类=" + common::text_form(original_type_name));
  }

  // Either name is enough to try the mapping; with neither set, or the mapping off, the default id
  // is used.
  if (name_mapping && (common::is_set(original_type_name) || common::is_set(video_name))) {
    std::optional<std::int64_t> id = map_category(record, mapping);
    // Zero and negative ids count as no match, so a mapped 0 gives the default id just as nullopt
    // does.
    if (id && *id > 0) {
      record.set_type_id(*id);
      common::log_debug("映射分类ID成功: " + common::text_form(original_type_name) + " -> " +
                        std::to_string(*id));
    } else {
      record.set_type_id(default_id);
      common::log_debug("映射分类ID失败，使用默认ID: " + std::to_string(default_id));
    }
  } else {
    record.set_type_id(default_id);
    common::log_debug("未启用分类映射，使用默认ID: " + std::to_string(default_id));
  }
}

void append_remark(Record& record, const std::string& remark) {
  const Json& existing = record.remarks();
  std::string updated = remark;
  // An unset remark is simply replaced; otherwise "HD" with the remark "4K" becomes "HD - 4K". A
  // set value that is not text, such as the number 5, throws here, after type_id has been stored.
  if (common::is_set(existing)) updated = require_text(existing, "数据项的备注") + " - " + remark;
  record.set_remarks(updated);
}

void prepare_item(Record& record, const PreparationRules& rules, const CategoryMapping& mapping,
                  bool has_remark, const std::string& remark_text) {
  require_object(record.fields());
  if (record.kind().has_categories) {
    assign_type_id(record, rules.name_mapping, mapping, rules.default_type_id);
  }
  if (has_remark) append_remark(record, remark_text);
}

}  // namespace

PreparationRules read_preparation_rules(const Json& document) {
  // Only a missing key falls back to on: an explicit null, false or 0 is found, counts as not set
  // and turns the mapping off. The fallback is a named object because member returns a reference
  // to it and refuses temporaries.
  const Json& name_mapping = member(document, "enable_name_mapping", kMappingOn);
  return {common::is_set(name_mapping), common::text_form(name_mapping),
          common::to_integer(member(document, "default_type_id")).value_or(0)};
}

Records& process_collected_data(Records& records, const Json& remark, const PreparationRules& rules,
                                const CategoryMapping& mapping, const ItemFailure& on_failure) {
  if (records.empty()) {
    common::log_warning("没有数据需要处理");
    return records;
  }

  const std::string count = std::to_string(records.size());
  common::log_debug("开始处理 " + count + " 条数据");
  common::log_debug("分类映射状态: 启用=" + rules.name_mapping_shown +
                    ", 规则数量=" + std::to_string(mapping.size()));

  const bool has_remark = common::is_set(remark);
  const std::string remark_text = has_remark ? common::text_form(remark) : std::string();

  for (std::size_t index = 0; index < records.size(); ++index) {
    Record& record = records[index];
    if (!on_failure) {
      prepare_item(record, rules, mapping, has_remark, remark_text);
      continue;
    }
    try {
      prepare_item(record, rules, mapping, has_remark, remark_text);
    } catch (const std::exception& failure) {
      // The loop goes on once the handler returns; an exception thrown by the handler itself ends
      // the call.
      on_failure(index, failure);
    }
  }

  common::log_info("处理完成 " + count + " 条数据");
  return records;
}

}  // namespace process
