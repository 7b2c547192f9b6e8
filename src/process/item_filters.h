#pragma once

#include <string>
#include <vector>

#include "common/checked.h"
#include "common/json.h"

namespace process {

/// A filter rule as configured, and in lower case for matching.
struct FilterRule {
  std::string text;
  std::string lower;
};

/// The title filters of validation, read once. A list of the wrong kind, or
/// an entry that is no text, fails only when an item's check reaches it; the
/// entries before it still refuse items.
struct FilterRules {
  using Keywords = common::Checked<std::vector<common::Checked<std::string>>>;
  using Rules = common::Checked<std::vector<common::Checked<FilterRule>>>;

  Keywords keywords = Keywords::valid({});  // `filter_keywords`; case counts
  bool rules_enabled = false;               // `enable_filter`
  Rules rules = Rules::valid({});           // `filter_rules`; any case
};

/// Reads the filters of `document`. A single text counts as a list of one.
/// Keywords that are not set (missing, null, false, 0, "", [], {}) are none.
/// Filter rules are none when missing, but null or any other value that is no
/// list is malformed; rules that are not set are left out, as they never
/// match. Never throws.
FilterRules read_filter_rules(const common::Json& document);

/// The first keyword `title` contains, scanned in order, or nullptr. Throws
/// common::Failure for a malformed list or the first malformed entry reached.
const std::string* matching_filter_keyword(const FilterRules& filters, const std::string& title);

/// The first filter rule `title` contains ignoring case, or nullptr; none
/// while the rules are not enabled. Throws common::Failure like
/// matching_filter_keyword.
const FilterRule* matching_filter_rule(const FilterRules& filters, const std::string& title);

}  // namespace process
