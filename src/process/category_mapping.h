#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

/// The step of `map_category`'s cascade that found a type id.
enum class MappingRule {
  kExactName,       // `type_name` is a mapped name
  kCommonCategory,  // `type_name` contains a common category that is mapped
  kNormalisedName,  // `type_name` equals a mapped name after trimming and lower case
  kPartialName,     // `type_name` and a mapped name contain one another
  kClassTag,        // one of the `vod_class` tags
  kTitleKey,        // the title contains a mapped name
  kKeywordGroup,    // the title holds a built-in keyword of a mapped category
};

struct CategoryMatch {
  std::int64_t id = 0;
  MappingRule rule = MappingRule::kExactName;
};

/// `map_category`, telling also which step found the id (same records logged).
std::optional<CategoryMatch> map_category_with_rule(const common::Json& item,
                                                    const common::Json& mapping);

/// A short English name of the rule for the operator: "exact name",
/// "common category", "normalised name", "partial", "tag", "title key",
/// "keyword group".
std::string_view rule_name(MappingRule rule);

}  // namespace process
