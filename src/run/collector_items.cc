// Item processing of the collector: the process area's functions applied to
// this collector's settings and category mapping.
#include "run/collector.h"

#include "process/category_mapping.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"
#include "process/title_rules.h"

namespace run {

using common::Json;

// Keeps only the yes or no of judge_item and drops the rest of the verdict. The item is passed on
// as mutable.
bool MacCmsCollector::_validate_item(Json& item) { return judge_item(item).passed; }

process::Verdict MacCmsCollector::judge_item(Json& item) {
  return process::judge_item(item, settings_.validation);
}

std::string MacCmsCollector::_apply_title_replacements(const std::string& title) {
  return process::apply_title_replacements(title, settings_.validation.titles);
}

// An empty result means that no mapping entry applied, which differs from a mapped id of 0.
std::optional<std::int64_t> MacCmsCollector::_map_category(const Json& item) {
  return process::map_category(item, category_mapping_);
}

std::optional<std::int64_t> MacCmsCollector::get_category_id(const std::string& key) {
  return category_mapping_.find(key);
}

// The result is a reference, and collect_data keeps its address and later moves the records out of
// it, so it must not refer to a temporary.
Json& MacCmsCollector::_process_collected_data(Json& data_list, const Json& remark,
                                               const process::ItemFailure& on_failure) {
  return process::process_collected_data(data_list, remark, settings_.preparation,
                                         category_mapping_, on_failure);
}

}  // namespace run
