#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "process/category_mapping.h"
#include "process/record.h"

namespace cms {

/// The settings of the import's own re-mapping of type ids.
struct TypeIdRules {
  /// `enable_name_mapping`; off when missing, unlike item preparation.
  bool enabled = false;
  /// `default_type_id`, 0 when missing; start-up refuses one that is no
  /// integer while the re-mapping is on (config::read_settings).
  std::int64_t default_id = 0;
  /// Whether the default replaces an unmapped id: the text "0" counts as
  /// configured, the number 0 does not.
  bool default_configured = false;
};

/// Reads the re-mapping settings of `document`. Never throws.
TypeIdRules read_type_id_rules(const common::Json& document);

/// Sets the default of `rules` from a configured `default_type_id` (a
/// source's own, or the top-level one): its integer conversion, 0 when it
/// has none. Never throws.
void set_default_type_id(TypeIdRules& rules, const common::Json& configured);

/// The import's re-mapping of a record's type id by its category name, when
/// `rules` enable it. A `type_name` that is a key of `category_mapping` gives
/// the mapped id; otherwise a configured default replaces the id; otherwise
/// it stays. Writes `type_id` of `record` and returns the INFO message of
/// the change.
std::optional<std::string> remap_type_id(process::Record& record, const TypeIdRules& rules,
                                         const process::CategoryMapping& category_mapping);

/// The integer conversion of the record's `type_id` (0 when missing), or
/// nullopt when it does not convert; the record is not changed.
std::optional<std::int64_t> final_type_id(const process::Record& record);

}  // namespace cms
