#pragma once

#include "common/json.h"

namespace process {

/// Prepares every video item of `data_list` in place for the import: sets
/// `type_id` from `mapping` through map_category (when `enable_name_mapping`
/// in `config` is on, missing counting as on) or to `default_type_id`, and
/// appends `remark` (when set) to the item's remark once, after " - ".
/// Returns `data_list` itself. Nothing is caught: a failure stops the call
/// with the items before it prepared and the ones after it untouched.
common::Json& process_collected_data(common::Json& data_list, const common::Json& remark,
                                     const common::Json& config, const common::Json& mapping);

}  // namespace process
