#pragma once

#include "common/json.h"

namespace process {

/// Decides whether a video item goes on to preparation and import, after
/// rewriting its title with the title rules of `config`. Refuses (false)
/// an item without a title, with a filter keyword in its title, without
/// category information, without play links, or matching an enabled filter
/// rule, logging the reason at DEBUG. A changed title is written back into
/// `vod_name` (and `title` when the item has that key). An item that passes
/// then gets the play-source settings (process::apply_play_sources) and is
/// refused, with a WARNING naming it and the codes, when no play group is
/// left. Every failure is logged at ERROR and refuses the item; nothing is
/// thrown.
bool validate_item(common::Json& item, const common::Json& config);

}  // namespace process
