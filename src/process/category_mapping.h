#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"

namespace process {

/// The id of `key` in `mapping` (an ordered object of category name →
/// integer type id), or nothing when `key` is not one of its names.
std::optional<std::int64_t> get_category_id(const common::Json& mapping, const std::string& key);

/// Finds the type id of the target site for a video item through a fixed
/// cascade over `mapping`, in its order: the item's `type_name` (exact, the
/// common categories, then normalised or partial), its `vod_class` tags
/// (exact, normalised, partial), then its title (names it contains, then
/// built-in keyword groups). Each step logs what it tried and what it found.
/// Nothing when no step finds a name. Reads the item only; throws when a
/// field it works on is set but is not text.
std::optional<std::int64_t> map_category(const common::Json& item, const common::Json& mapping);

}  // namespace process
