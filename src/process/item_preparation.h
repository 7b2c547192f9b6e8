#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "common/json.h"
#include "process/category_mapping.h"
#include "process/record.h"

namespace process {

/// What item preparation takes from the configuration.
struct PreparationRules {
  bool name_mapping = true;                 // `enable_name_mapping`; on when missing
  std::string name_mapping_shown = "True";  // the switch as configured, for the state line
  std::int64_t default_type_id = 0;         // `default_type_id`; 0 when missing or no integer
};

/// Reads the preparation settings of `document`. Never throws.
PreparationRules read_preparation_rules(const common::Json& document);

/// Prepares every record of `records` in place for the import: a kind with
/// categories gets its `type_id` from `mapping` through map_category (when
/// the name mapping is on) or the default type id; when `remark` is set it
/// is appended to the kind's remarks field (process::KindDescriptor::
/// remarks_field), after " - ". Returns `records` itself; an empty list is
/// only warned of.
///
/// Without `on_failure`, nothing is caught: a failure stops the call with the
/// records before it prepared and the ones after it untouched. With it, a
/// record whose preparation fails is handed to `on_failure` with its index
/// and stays in the list (its `type_id` may already be set), and the other
/// records are prepared.
using ItemFailure = std::function<void(std::size_t index, const std::exception& failure)>;
Records& process_collected_data(Records& records, const common::Json& remark,
                                const PreparationRules& rules, const CategoryMapping& mapping,
                                const ItemFailure& on_failure = {});

}  // namespace process
