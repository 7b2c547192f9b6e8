#pragma once

#include <cstddef>
#include <exception>
#include <functional>

#include "common/json.h"

namespace process {

/// Prepares every video item of `data_list` in place for the import: sets
/// `type_id` from `mapping` through map_category (when `enable_name_mapping`
/// in `config` is on, missing counting as on) or to `default_type_id`, and
/// appends `remark` (when set) to the item's remark once, after " - ".
/// Returns `data_list` itself.
///
/// Without `on_failure`, nothing is caught: a failure stops the call with the
/// items before it prepared and the ones after it untouched. With it, an item
/// whose preparation fails is handed to `on_failure` with its index and stays
/// in the list (its `type_id` may already be set), and the other items are
/// prepared.
using ItemFailure = std::function<void(std::size_t index, const std::exception& failure)>;
common::Json& process_collected_data(common::Json& data_list, const common::Json& remark,
                                     const common::Json& config, const common::Json& mapping,
                                     const ItemFailure& on_failure = {});

}  // namespace process
