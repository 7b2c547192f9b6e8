#pragma once

#include <cstdint>
#include <string>

#include "cms/type_id.h"
#include "common/json.h"
#include "process/item_validation.h"
#include "process/record.h"

// A dry run's description of a record: the post the receive form would
// make of it, read with the same form rules, and the operator's lines about
// it. It lives beside those rules so that the dry run's sink in the
// pipeline and the form cannot tell two stories.
namespace cms {

/// What the post of a prepared record would carry.
struct DryRunRecord {
  std::string title;         // after the title rules
  std::string category;      // its `type_name`; empty when it has none
  std::int64_t type_id = 0;  // as the import would post it
  std::string rule;          // the mapping rule that gave the id, or "none → default"
  std::string play_sources;  // the play groups' codes after mapping, ", " between them
};

/// Reads a prepared record as the import would post it, the import's own
/// re-mapping of the type id (`type_ids`) included. `name_mapping` tells
/// whether category names are mapped at all. Its play sources are its
/// kind's play groups (a manga's chapter groups). Throws common::Failure
/// where the import would fail the record, the kind's checks before the post
/// included.
DryRunRecord describe_record(const process::Record& record, const TypeIdRules& type_ids,
                             const process::CategoryMapping& category_mapping, bool name_mapping);

/// The operator's line for a record a run would post.
std::string dry_run_line(const DryRunRecord& record);

/// The operator's line for a record that was filtered.
std::string refusal_line(const process::Verdict& verdict);

/// The operator's line for a record that failed before it could be shown.
std::string dry_run_failure_line(const std::string& title, const std::string& failure);

}  // namespace cms
