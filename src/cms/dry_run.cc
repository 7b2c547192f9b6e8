#include "cms/dry_run.h"

#include "cms/content_form.h"
#include "common/failure.h"
#include "common/text.h"
#include "common/values.h"
#include "process/category_mapping.h"
#include "process/item_fields.h"
#include "process/record.h"

namespace cms {

using common::Json;

namespace {

constexpr const char* kLinePrefix = "【试运行】《";
constexpr const char* kNoRule = "none → default";

std::string play_codes(const process::Record& record) {
  const Json& from = record.play_from();
  if (!from.is_string() || from.get_ref<const std::string&>().empty()) return "无";
  return common::join(common::split(from.get_ref<const std::string&>(), "$$$"), ", ");
}

}  // namespace

DryRunRecord describe_record(const process::Record& record, const TypeIdRules& type_ids,
                             const process::CategoryMapping& category_mapping, bool name_mapping) {
  process::require_object(record.fields());
  DryRunRecord shown;
  shown.title = common::text_form(record.title());
  const Json& type_name = record.type_name();
  if (common::is_set(type_name)) shown.category = common::text_form(type_name);

  // The dry run posts nothing: the re-mapping is made on a copy.
  process::Record posted = record;
  remap_type_id(posted, type_ids, category_mapping);
  shown.type_id = final_type_id(posted).value_or(0);
  if (auto refusal = refusal_before_post(posted, shown.type_id)) {
    throw common::Failure(common::FailureKind::kForm, *refusal);
  }
  shown.rule = kNoRule;
  if (name_mapping && !category_mapping.empty()) {
    // The import may have replaced the id the mapping gave with the default.
    // An exact name is the cascade's first step: seen here, the cascade's
    // records are not logged a second time.
    auto exact = type_name.is_string()
                     ? category_mapping.find(type_name.get_ref<const std::string&>())
                     : std::nullopt;
    if (exact) {
      if (*exact == shown.type_id)
        shown.rule = process::rule_name(process::MappingRule::kExactName);
    } else if (auto match = process::map_category_with_rule(record, category_mapping)) {
      if (match->id == shown.type_id) shown.rule = process::rule_name(match->rule);
    }
  }
  shown.play_sources = play_codes(record);
  return shown;
}

std::string dry_run_line(const DryRunRecord& record) {
  std::string category = record.category.empty() ? "（无分类名）" : record.category;
  return kLinePrefix + record.title + "》 分类 " + category + " → " +
         std::to_string(record.type_id) + " (" + record.rule + ")，播放源: " + record.play_sources;
}

std::string refusal_line(const process::Verdict& verdict) {
  return kLinePrefix + verdict.title + "》 已过滤: " + verdict.reason;
}

std::string dry_run_failure_line(const std::string& title, const std::string& failure) {
  return kLinePrefix + title + "》 无法处理: " + failure;
}

}  // namespace cms
