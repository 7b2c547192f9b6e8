#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "process/compiled_rule.h"

namespace process {

/// One rule of `title_replace_rules`, compiled when the rules are read.
struct TitleRule {
  std::string pattern;
  std::string replacement;  // the text form of the configured value
  std::shared_ptr<const CompiledRule> compiled;
};

/// The title rules in document order, each working on the output of the ones
/// before. Copies share the compiled rules.
struct TitleRules {
  std::vector<TitleRule> rules;
};

/// Reads `title_replace_rules` (an object of pattern → replacement) of
/// `document`; anything but a non-empty object gives no rules. A rule with an
/// empty pattern or a null replacement is left out. A rule the engine refuses
/// is kept with its refusal, reported each time it is applied. Never throws
/// for a value of the document.
TitleRules read_title_rules(const common::Json& document);

/// Rewrites `title` with `rules`. A rule the engine refuses, or whose search
/// fails, logs a WARNING and leaves the title as it was before that rule.
/// Never throws.
std::string apply_title_replacements(const std::string& title, const TitleRules& rules);

}  // namespace process
