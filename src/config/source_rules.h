#pragma once

#include <cstddef>
#include <map>

#include "cms/type_id.h"
#include "common/json.h"
#include "process/category_mapping.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"

namespace config {

/// The record rules of a source entry that carries any of
/// `category_mapping`, `default_type_id`, `play_from_map` and
/// `play_from_allow`: the top-level rules with those keys of its own, its
/// category mapping's entries tried before the top-level ones.
struct SourceRules {
  process::CategoryMapping category_mapping;
  process::ValidationRules validation;
  process::PreparationRules preparation;
  cms::TypeIdRules type_ids;
};

/// The rules a record goes by, its source's own or the top-level ones.
struct RecordRules {
  const process::CategoryMapping& category_mapping;
  const process::ValidationRules& validation;
  const process::PreparationRules& preparation;
  const cms::TypeIdRules& type_ids;
};

/// The rules of every entry of `collect_urls` in the checked `document` that
/// has rules of its own, by entry index; `top_mapping` is the converted
/// top-level category mapping. A source mapping that is no object is a
/// configuration problem (WARNING) and left out; an id that is no integer
/// is dropped with a WARNING, as at the top level.
std::map<std::size_t, SourceRules> read_source_rules(const common::Json& document,
                                                     const process::CategoryMapping& top_mapping);

}  // namespace config
