#pragma once

#include <optional>

#include "cms/type_id.h"
#include "common/json.h"
#include "process/category_mapping.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"

namespace config {

/// The record rules of a source entry that sets any of the keys it shares
/// with the top level (`category_mapping`, `default_type_id`,
/// `play_from_map`, `play_from_allow`, `years`): the top-level rules with those of its
/// own, its category mapping's entries tried before the top-level ones.
struct SourceSettings {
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

/// The settings of the `collect_urls` entry `entry` (the `number`th, from 1)
/// made from `top`, the top-level rules; none when the entry sets none of
/// the shared keys. A category mapping that is no object is a configuration
/// problem (WARNING) and left out; an id that is no integer is dropped with
/// a WARNING, as at the top level. Never throws: start-up checks the
/// source's `default_type_id` (config::read_settings).
std::optional<SourceSettings> read_source_settings(const common::Json& entry, std::size_t number,
                                                   const RecordRules& top);

}  // namespace config
