#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"

namespace cms {

/// The import's own re-mapping of an item's type id by its category name,
/// switched on by `enable_name_mapping` (off when missing, unlike item
/// preparation). A `type_name` that is a key of `category_mapping` gives the
/// mapped id; otherwise a configured `default_type_id` (the text "0" counts
/// as configured, the number 0 does not) replaces the id; otherwise it stays.
/// Writes `type_id` of `item` and returns the INFO message of the change.
/// Throws common::Failure when `default_type_id` is no integer.
std::optional<std::string> remap_type_id(common::Json& item, const common::Json& config,
                                         const common::Json& category_mapping);

/// The integer conversion of the item's `type_id` (0 when missing), or
/// nullopt when it does not convert; the item is not changed.
std::optional<std::int64_t> final_type_id(const common::Json& item);

}  // namespace cms
