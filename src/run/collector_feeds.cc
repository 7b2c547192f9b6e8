// PLACEHOLDER until the feeds work lands.
#include "run/collector.h"
namespace run {
using common::Json;
Json MacCmsCollector::collect_data(const std::string&, const Json&) { return Json::array(); }
void MacCmsCollector::_handle_pagination(const std::string&, const Json&, const Json&, const Json&, const Json&) {}
std::string MacCmsCollector::_get_random_ua() { return ""; }
std::string MacCmsCollector::_get_base_url(const std::string&) { return ""; }
}  // namespace run
