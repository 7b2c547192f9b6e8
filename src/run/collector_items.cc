// PLACEHOLDER until the item-processing work lands.
#include "run/collector.h"
namespace run {
using common::Json;
bool MacCmsCollector::_validate_item(Json&) { return true; }
std::string MacCmsCollector::_apply_title_replacements(const std::string& t) { return t; }
std::optional<std::int64_t> MacCmsCollector::_map_category(const Json&) { return std::nullopt; }
std::optional<std::int64_t> MacCmsCollector::get_category_id(const std::string&) { return std::nullopt; }
Json& MacCmsCollector::_process_collected_data(Json& l, const Json&) { return l; }
}  // namespace run
