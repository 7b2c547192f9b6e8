#include "process/title_rules.h"

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "process/item_fields.h"
#include "process/title_rule_cache.h"

namespace process {

using common::Json;

std::string apply_title_replacements(const std::string& title, const Json& config) {
  if (title.empty()) return title;
  const Json& rules = member(config, "title_replace_rules");
  if (!rules.is_object() || rules.empty()) return title;

  std::string current = title;
  for (const auto& [pattern, replacement] : rules.items()) {
    if (pattern.empty() || replacement.is_null()) continue;
    std::string replacement_text = common::text_form(replacement);
    try {
      current = compiled_rule(pattern, replacement_text)->apply(current);
    } catch (const std::exception& failure) {
      common::log_warning("标题替换规则 '" + pattern + "' -> '" + replacement_text +
                          "' 出错: " + common::describe(failure));
    }
  }
  return current;
}

}  // namespace process
