#pragma once

#include <string>

#include "common/json.h"
#include "process/content_kind.h"
#include "process/item_filters.h"
#include "process/play_sources.h"
#include "process/title_rules.h"

namespace process {

/// Everything validation applies to an item, read once from the document.
struct ValidationRules {
  TitleRules titles;
  FilterRules filters;
  PlaySourceRules play_sources;
};

/// Reads the title rules, the filters and the play-source settings of
/// `document`. Never throws for a value of the document: a malformed filter
/// fails the items that reach it.
ValidationRules read_validation_rules(const common::Json& document);

/// Decides whether a video item goes on to preparation and import, after
/// rewriting its title with the title rules. Refuses (false) an item without
/// a title, with a filter keyword in its title, without category
/// information, without play links, or matching an enabled filter rule,
/// logging the reason at DEBUG. A changed title is written back into
/// `vod_name` (and `title` when the item has that key). An item that passes
/// then gets the play-source settings (process::apply_play_sources) and is
/// refused, with a WARNING naming it and the codes, when no play group is
/// left. Every failure is logged at ERROR and refuses the item; nothing is
/// thrown.
bool validate_item(common::Json& item, const ValidationRules& rules);

/// What validation decided about one item, told to the operator.
struct Verdict {
  bool passed = false;
  std::string title;   // after the title rules; empty when they were not reached
  std::string reason;  // why it was refused, naming the keyword, rule or play groups
};

/// validate_item's decision with its reason: the same checks, the same
/// changes to the item and the same log lines.
Verdict judge_item(common::Json& item, const ValidationRules& rules);

/// The same for a record of `kind`: its name field takes the place of
/// `vod_name`; category information, play links and play sources are checked
/// for videos only (the other kinds' needs are checked before their post, and
/// manga chapters keep their play format).
Verdict judge_item(common::Json& item, const ValidationRules& rules, ContentKind kind);

}  // namespace process
