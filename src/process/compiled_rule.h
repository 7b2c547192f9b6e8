#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "process/regex_pattern.h"
#include "process/replacement_template.h"

namespace process {

/// One title rule, pattern and replacement, compiled once; a rule that the
/// engine refuses keeps the refusal so that every use reports it again.
///
/// Thread-safety: immutable after construction; any number of threads may
/// call `apply` at once.
class CompiledRule {
 public:
  CompiledRule(const std::string& pattern, const std::string& replacement);

  /// The title with every match replaced. Throws the rule's refusal, or a
  /// common::Failure when the search fails.
  std::string apply(std::string_view title) const;

 private:
  std::unique_ptr<RegexPattern> pattern_;
  std::optional<ReplacementTemplate> replacement_;
  std::optional<common::Failure> refusal_;
};

}  // namespace process
