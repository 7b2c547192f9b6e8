/*
 * Reads the title filters from the configuration and matches titles against them: keywords with
 * case, rules without. filter_problem and read_filter_rules walk the same entries through
 * list_entries, but the former names the first unusable value while the latter skips such values.
 * The matchers work on the FilterRules that were read and return pointers into that object, so it
 * must outlive them.
 */
#include "process/item_filters.h"

#include <optional>

#include "common/text.h"
#include "common/values.h"
#include "process/item_fields.h"

namespace process {

using common::Json;

namespace {

// The entries of a word list; a single text counts as a list of one.
std::optional<std::vector<const Json*>> list_entries(const Json& value) {
  // The pointers refer into the document, so the result must not outlive it. An empty array gives
  // an empty list, while nullopt means neither text nor array.
  if (value.is_string()) return std::vector<const Json*>{&value};
  if (!value.is_array()) return std::nullopt;
  std::vector<const Json*> entries;
  for (const Json& entry : value) entries.push_back(&entry);
  return entries;
}

std::string not_a_list(const Json& value, const char* key) {
  return std::string("'") + key + "' 应为文本列表，而不是" + common::kind_and_value(value);
}

const Json& configured_keywords(const Json& document) {
  return member(document, "filter_keywords");
}

const Json& configured_rules(const Json& document) {
  // Missing rules read as an empty list and raise no problem, but an explicit null is found as a
  // member and fails list_entries, so filter_problem reports it while the rules are enabled.
  static const Json no_rules = Json::array();
  return member(document, "filter_rules", no_rules);
}

}  // namespace

FilterRules read_filter_rules(const Json& document) {
  FilterRules filters;
  const Json& keywords = configured_keywords(document);
  if (common::is_set(keywords)) {
    for (const Json* entry : list_entries(keywords).value_or(std::vector<const Json*>{})) {
      if (entry->is_string()) filters.keywords.push_back(entry->get<std::string>());
    }
  }
  filters.rules_enabled = common::member_set(document, "enable_filter");
  for (const Json* entry :
       list_entries(configured_rules(document)).value_or(std::vector<const Json*>{})) {
    if (!common::is_set(*entry) || !entry->is_string()) continue;
    const std::string& text = entry->get_ref<const std::string&>();
    filters.rules.push_back({text, common::to_lower(text)});
  }
  return filters;
}

std::optional<std::string> filter_problem(const Json& document) {
  const Json& keywords = configured_keywords(document);
  if (common::is_set(keywords)) {
    auto entries = list_entries(keywords);
    if (!entries) return not_a_list(keywords, "filter_keywords");
    for (const Json* entry : *entries) {
      if (!entry->is_string()) return not_text_failure(*entry, "过滤关键词");
    }
  }
  // Keywords have no switch, so they are checked before this return; rules matter only while
  // enabled.
  if (!common::member_set(document, "enable_filter")) return std::nullopt;
  const Json& rules = configured_rules(document);
  auto entries = list_entries(rules);
  if (!entries) return not_a_list(rules, "filter_rules");
  for (const Json* entry : *entries) {
    if (common::is_set(*entry) && !entry->is_string()) return not_text_failure(*entry, "过滤规则");
  }
  return std::nullopt;
}

const std::string* matching_filter_keyword(const FilterRules& filters, const std::string& title) {
  for (const std::string& keyword : filters.keywords) {
    if (common::contains(title, keyword)) return &keyword;
  }
  return nullptr;
}

const FilterRule* matching_filter_rule(const FilterRules& filters, const std::string& title) {
  if (!filters.rules_enabled) return nullptr;
  // rule.lower was lowered at reading, so only the title needs it here: rule "CAM" matches "Movie
  // cam".
  const std::string lower_title = common::to_lower(title);
  for (const FilterRule& rule : filters.rules) {
    if (common::contains(lower_title, rule.lower)) return &rule;
  }
  return nullptr;
}

}  // namespace process
