#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "common/json.h"
#include "process/category_mapping.h"
#include "process/content_kind.h"

namespace process {

/// What item preparation takes from the configuration.
struct PreparationRules {
  bool name_mapping = true;                 // `enable_name_mapping`; on when missing
  std::string name_mapping_shown = "True";  // the switch as configured, for the state line
  std::int64_t default_type_id = 0;         // `default_type_id`; 0 when missing or no integer
};

/// Reads the preparation settings of `document`. Never throws.
PreparationRules read_preparation_rules(const common::Json& document);

/// Prepares every video item of `data_list` in place for the import: sets
/// `type_id` from `mapping` through map_category (when the name mapping is
/// on) or to the default type id, and appends `remark` (when set) to the
/// item's remark, after " - ". Returns `data_list` itself.
///
/// Without `on_failure`, nothing is caught: a failure stops the call with the
/// items before it prepared and the ones after it untouched. With it, an item
/// whose preparation fails is handed to `on_failure` with its index and stays
/// in the list (its `type_id` may already be set), and the other items are
/// prepared.
///
/// Records of another `kind` take the remark into their own remarks field
/// (`art_remarks`, ...); roles, which have no category, keep their type id.
using ItemFailure = std::function<void(std::size_t index, const std::exception& failure)>;
common::Json& process_collected_data(common::Json& data_list, const common::Json& remark,
                                     const PreparationRules& rules, const CategoryMapping& mapping,
                                     const ItemFailure& on_failure = {},
                                     ContentKind kind = ContentKind::kVod);

}  // namespace process
