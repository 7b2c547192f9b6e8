/*
 * Reads the title filters once into FilterRules and later checks titles against them. Reading
 * records malformed lists and entries as invalid Checked values; the matching functions meet these
 * through `get`, which is where a failure surfaces.
 */
#include "process/item_filters.h"

#include <optional>

#include "common/text.h"
#include "common/values.h"
#include "process/item_fields.h"

namespace process {

using common::Checked;
using common::Json;

namespace {

// The entries of a word list; a single text counts as a list of one.
std::optional<std::vector<const Json*>> list_entries(const Json& value) {
  // The entries are pointers into the document, so they are used up before the readers return, and
  // the texts are copied.
  if (value.is_string()) return std::vector<const Json*>{&value};
  if (!value.is_array()) return std::nullopt;
  std::vector<const Json*> entries;
  for (const Json& entry : value) entries.push_back(&entry);
  return entries;
}

std::string not_a_list(const Json& value, const char* key) {
  return std::string("'") + key + "' 应为文本列表，而不是" + common::kind_and_value(value);
}

FilterRules::Keywords read_keywords(const Json& document) {
  const Json& value = member(document, "filter_keywords");
  if (!common::is_set(value)) return FilterRules::Keywords::valid({});
  auto entries = list_entries(value);
  if (!entries) return FilterRules::Keywords::invalid(not_a_list(value, "filter_keywords"));
  std::vector<Checked<std::string>> keywords;
  // Invalid entries keep their place in the list. For ["A", 5, "B"], a title containing A is
  // matched before the 5 is reached, while a title containing only B fails on it.
  for (const Json* entry : *entries) {
    keywords.push_back(entry->is_string()
                           ? Checked<std::string>::valid(entry->get<std::string>())
                           : Checked<std::string>::invalid(not_text_failure(*entry, "过滤关键词")));
  }
  return FilterRules::Keywords::valid(std::move(keywords));
}

FilterRules::Rules read_rules(const Json& document) {
  static const Json no_rules = Json::array();
  // The empty list stands in only for a missing member. A null is passed on to list_entries, which
  // gives nothing for it, and the whole list becomes invalid.
  const Json& value = member(document, "filter_rules", no_rules);
  auto entries = list_entries(value);
  if (!entries) return FilterRules::Rules::invalid(not_a_list(value, "filter_rules"));
  std::vector<Checked<FilterRule>> rules;
  for (const Json* entry : *entries) {
    // Comes before the text check, so a null or 0 among the rules is dropped rather than recorded
    // as malformed. A bare "" as the whole setting also ends as no rules.
    if (!common::is_set(*entry)) continue;
    if (!entry->is_string()) {
      rules.push_back(Checked<FilterRule>::invalid(not_text_failure(*entry, "过滤规则")));
      continue;
    }
    const std::string& text = entry->get_ref<const std::string&>();
    // Lower-cased once here, so that each title check folds only the title.
    rules.push_back(Checked<FilterRule>::valid({text, common::to_lower(text)}));
  }
  return FilterRules::Rules::valid(std::move(rules));
}

}  // namespace

FilterRules read_filter_rules(const Json& document) {
  FilterRules filters;
  filters.keywords = read_keywords(document);
  filters.rules_enabled = common::member_set(document, "enable_filter");
  filters.rules = read_rules(document);
  return filters;
}

const std::string* matching_filter_keyword(const FilterRules& filters, const std::string& title) {
  for (const Checked<std::string>& keyword : filters.keywords.get()) {
    // The pointer leads into `filters`, which must outlive its use.
    if (common::contains(title, keyword.get())) return &keyword.get();
  }
  return nullptr;
}

const FilterRule* matching_filter_rule(const FilterRules& filters, const std::string& title) {
  // Returns before the list is opened, so a malformed `filter_rules` causes no failure while the
  // switch is off.
  if (!filters.rules_enabled) return nullptr;
  const std::string lower_title = common::to_lower(title);
  for (const Checked<FilterRule>& rule : filters.rules.get()) {
    if (common::contains(lower_title, rule.get().lower)) return &rule.get();
  }
  return nullptr;
}

}  // namespace process
