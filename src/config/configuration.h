#pragma once

#include "common/json.h"
#include "config/settings.h"
#include "process/category_mapping.h"

namespace config {

/// A configuration document as a run uses it: checked and normalised once,
/// then read into its settings and its converted category mapping.
struct Configuration {
  Settings settings;
  process::CategoryMapping category_mapping;  // names → integer type ids
};

/// Checks `document` (logging what it finds) and reads it. Throws
/// common::Fatal for the malformed values that start-up refuses, and its
/// config::RunRefusal for the values no run can go on with
/// (config::read_settings).
Configuration read_configuration(common::Json document);

}  // namespace config
