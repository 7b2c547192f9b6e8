#pragma once

#include "common/json.h"

namespace service {

/// Merges a package's configuration into the operator's, so that the
/// operator's settings always win: when both are objects, each member of
/// `incoming` (in its order) is added when `current` lacks it, fills a null
/// one where it stands, is merged into a nested object, or extends an array
/// by the elements not already in it; any other value of `current` stays.
/// When either is not an object: `current` when it is set, else `incoming`.
common::Json merge_configs(common::Json current, const common::Json& incoming);

}  // namespace service
