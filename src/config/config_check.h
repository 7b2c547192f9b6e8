#pragma once

#include "common/json.h"
#include "process/category_mapping.h"

namespace config {

/// The configuration check, run once as the first step of the collector's
/// construction: normalises `maccms_url`, converts every `category_mapping`
/// id to an integer (dropping the entries that fail, with a warning), writes
/// both back into `document`, stores the new mapping in `mapping`, logs the
/// mapping state and one warning per configuration problem, then one per
/// unknown key (config::warn_unknown_keys). Returns true when no problem was
/// found; an unknown key is no problem. Throws common::Fatal when `maccms_url` is set but
/// not a text, or `category_mapping` is present but not an object.
bool validate_config(common::Json& document, process::CategoryMapping& mapping);

/// A `category_mapping` object with its ids converted to integers; an id
/// that is no integer is dropped with a WARNING.
process::CategoryMapping convert_category_mapping(const common::Json& configured);

}  // namespace config
