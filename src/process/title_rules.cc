/*
 * Compiles the configured replacement rules and runs titles through them in sequence, so a later
 * rule can match text that an earlier one inserted.
 */
#include "process/title_rules.h"

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "process/item_fields.h"

namespace process {

using common::Json;

TitleRules read_title_rules(const Json& document) {
  TitleRules title_rules;
  const Json& rules = member(document, "title_replace_rules");
  if (!rules.is_object()) return title_rules;
  for (const auto& [pattern, replacement] : rules.items()) {
    if (pattern.empty() || replacement.is_null()) continue;
    std::string replacement_text = common::text_form(replacement);
    // This has to come before the push, which moves replacement_text away.
    auto compiled = std::make_shared<const CompiledRule>(pattern, replacement_text);
    title_rules.rules.push_back({pattern, std::move(replacement_text), std::move(compiled)});
  }
  return title_rules;
}

std::string apply_title_replacements(const std::string& title, const TitleRules& rules) {
  if (title.empty()) return title;
  std::string current = title;
  for (const TitleRule& rule : rules.rules) {
    try {
      // The assignment happens only once apply has returned. If the second of three rules throws,
      // the third works on the result of the first.
      current = rule.compiled->apply(current);
    } catch (const common::Failure& failure) {
      common::log_warning("标题替换规则 '" + rule.pattern + "' -> '" + rule.replacement +
                          "' 出错: " + failure.message());
    }
  }
  return current;
}

}  // namespace process
