/*
 * Compiles the pattern first, since the replacement needs its groups, and stores a common::Failure
 * for `apply` to throw at each use.
 */
#include "process/compiled_rule.h"

namespace process {

CompiledRule::CompiledRule(const std::string& pattern, const std::string& replacement) {
  try {
    pattern_ = std::make_unique<RegexPattern>(pattern);
    replacement_.emplace(replacement, pattern_->group_count(),
                         [this](const std::string& name) { return pattern_->group_number(name); });
  } catch (const common::Failure& refusal) {
    refusal_ = refusal;
  }
}

std::string CompiledRule::apply(std::string_view title) const {
  // An empty `replacement_` means `refusal_` is set, whichever part was refused.
  if (!replacement_) throw *refusal_;
  return pattern_->replace_all(title, *replacement_);
}

}  // namespace process
