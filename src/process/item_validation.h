#pragma once

#include <optional>
#include <string>

#include "common/json.h"
#include "process/item_filters.h"
#include "process/play_sources.h"
#include "process/record.h"
#include "process/title_rules.h"
#include "process/year_range.h"

namespace process {

/// Everything validation applies to an item, read once from the document.
struct ValidationRules {
  TitleRules titles;
  FilterRules filters;
  PlaySourceRules play_sources;
  std::optional<YearRange> years;  // `years`; none: every year passes
};

/// Reads the title rules, the filters, the play-source settings and the
/// year range of `document`. Never throws for a value of the document: a
/// malformed filter fails the items that reach it; a `years` of another form
/// is a configuration problem (WARNING) and left out.
ValidationRules read_validation_rules(const common::Json& document);

/// The `years` of `document` (the configuration or a source entry; `whose`
/// names the source in the warning, "" for the top level): none when the key
/// is missing, and, with a WARNING "配置问题: …", when it has another form ("…，已忽略").
std::optional<YearRange> read_years(const common::Json& document, const std::string& whose);

/// What validation decided about one record, told to the operator.
struct Verdict {
  bool passed = false;
  std::string title;   // after the title rules; empty when they were not reached
  std::string reason;  // why it was refused, naming the keyword, rule or play groups
};

/// Decides whether a record goes on to preparation and import, after
/// rewriting its title with the title rules. Refuses a record without a
/// title, with a filter keyword in its title or matching an enabled filter
/// rule, logging the reason at DEBUG. A changed title is written back
/// (process::Record::rename). A kind checked in validation
/// (process::KindDescriptor::checked_in_validation: videos) is refused also
/// without category information or play links, or with a `vod_year` outside
/// the year range (a record without a year passes); one that passes then gets
/// the play-source settings (process::apply_play_sources) and is refused,
/// with a WARNING naming it and the codes, when no play group is left. The
/// other kinds' needs are checked before their post, and manga chapters
/// keep their play format. Every failure is logged at ERROR and refuses the
/// record; nothing is thrown.
Verdict judge_item(Record& record, const ValidationRules& rules);

}  // namespace process
