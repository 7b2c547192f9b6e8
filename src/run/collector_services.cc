// PLACEHOLDER until the start-up services work lands.
#include "run/collector.h"
namespace run {
using common::Json;
void MacCmsCollector::check_version_and_update() {}
int MacCmsCollector::_compare_versions(const std::string&, const std::string&) { return 0; }
bool MacCmsCollector::_download_and_update(const std::string&) { return false; }
Json MacCmsCollector::_merge_configs(Json c, const Json&) { return c; }
void MacCmsCollector::_copy_files(const std::string&, const std::string&) {}
bool MacCmsCollector::fetch_and_show_ad() { return false; }
}  // namespace run
