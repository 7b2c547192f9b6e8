#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "process/regex_pattern.h"
#include "process/replacement_template.h"

namespace process {

/// One title rule, pattern and replacement, compiled once; a rule that the
/// engine refuses keeps the refusal so that every use reports it again.
class CompiledRule {
 public:
  CompiledRule(const std::string& pattern, const std::string& replacement);

  /// The title with every match replaced. Throws common::Failure with the
  /// engine's text when the rule was refused or the search fails.
  std::string apply(std::string_view title) const;

 private:
  std::unique_ptr<RegexPattern> pattern_;
  std::optional<ReplacementTemplate> replacement_;
  std::string refusal_;
};

/// The compiled form of a rule, from a process-wide store shared by all
/// threads: each distinct rule is compiled once and kept for the life of the
/// process (the rules come from the configuration, so the store stays small).
std::shared_ptr<const CompiledRule> compiled_rule(const std::string& pattern,
                                                  const std::string& replacement);

}  // namespace process
