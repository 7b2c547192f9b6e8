#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace process {

/// A filter rule as configured, and in lower case for matching.
struct FilterRule {
  std::string text;
  std::string lower;
};

/// The title filters of validation, read once. Start-up refuses a list of the
/// wrong kind or an entry that is no text first (filter_problem), so only
/// usable filters are left.
struct FilterRules {
  std::vector<std::string> keywords;  // `filter_keywords`; case counts
  bool rules_enabled = false;         // `enable_filter`
  std::vector<FilterRule> rules;      // `filter_rules`; any case
};

/// Reads the filters of `document`. A single text counts as a list of one.
/// Keywords that are not set (missing, null, false, 0, "", [], {}) are none,
/// and so are rules that are missing; rules that are not set are left out,
/// as they never match. What filter_problem names is left out too. Never
/// throws.
FilterRules read_filter_rules(const common::Json& document);

/// What the filters of `document` cannot be used for, in the order an item's
/// check would meet it: keywords of the wrong kind ("'filter_keywords' 应为
/// 文本列表，而不是数字 5") or an entry that is no text ("过滤关键词 应为文本，
/// 而不是数字 1"), then, while the rules are enabled, the same of
/// `filter_rules` (null or any other value that is no list included). None
/// when every filter can be used.
std::optional<std::string> filter_problem(const common::Json& document);

/// The first keyword `title` contains, scanned in order, or nullptr.
const std::string* matching_filter_keyword(const FilterRules& filters, const std::string& title);

/// The first filter rule `title` contains ignoring case, or nullptr; none
/// while the rules are not enabled.
const FilterRule* matching_filter_rule(const FilterRules& filters, const std::string& title);

}  // namespace process
