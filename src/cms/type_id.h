#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/checked.h"
#include "common/json.h"
#include "process/category_mapping.h"
#include "process/record.h"

namespace cms {

/// The settings of the import's own re-mapping of type ids.
struct TypeIdRules {
  /// `enable_name_mapping`; off when missing, unlike item preparation.
  bool enabled = false;
  /// `default_type_id`, 0 when missing; one that is no integer fails each
  /// re-mapping that needs it.
  common::Checked<std::int64_t> default_id = common::Checked<std::int64_t>::valid(0);
  /// Whether the default replaces an unmapped id: the text "0" counts as
  /// configured, the number 0 does not.
  bool default_configured = false;
};

/// Reads the re-mapping settings of `document`. Never throws.
TypeIdRules read_type_id_rules(const common::Json& document);

/// The import's re-mapping of a record's type id by its category name, when
/// `rules` enable it. A `type_name` that is a key of `category_mapping` gives
/// the mapped id; otherwise a configured default replaces the id; otherwise
/// it stays. Writes `type_id` of `record` and returns the INFO message of
/// the change. Throws common::Failure when the default is no integer and the
/// record has a `type_name`.
std::optional<std::string> remap_type_id(process::Record& record, const TypeIdRules& rules,
                                         const process::CategoryMapping& category_mapping);

/// The integer conversion of the record's `type_id` (0 when missing), or
/// nullopt when it does not convert; the record is not changed.
std::optional<std::int64_t> final_type_id(const process::Record& record);

}  // namespace cms
