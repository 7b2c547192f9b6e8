#include "process/compiled_rule.h"

#include "common/failure.h"

namespace process {

CompiledRule::CompiledRule(const std::string& pattern, const std::string& replacement) {
  try {
    pattern_ = std::make_unique<RegexPattern>(pattern);
    replacement_.emplace(replacement, pattern_->group_count(),
                         [this](const std::string& name) { return pattern_->group_number(name); });
  } catch (const common::Failure& refusal) {
    refusal_ = common::describe(refusal);
  }
}

std::string CompiledRule::apply(std::string_view title) const {
  if (!replacement_) throw common::Failure(refusal_);
  return pattern_->replace_all(title, *replacement_);
}

}  // namespace process
