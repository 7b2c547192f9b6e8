// PLACEHOLDER until the import work lands.
#include "run/collector.h"
namespace run {
void MacCmsCollector::import_to_maccms(common::Json&) {}
}  // namespace run
