#pragma once

#include <string>

#include "common/json.h"

namespace process {

/// Rewrites `title` with the rules of `title_replace_rules` in `config`
/// (pattern → replacement, in document order, each working on the output of
/// the ones before). A rule with an empty pattern or a null replacement is
/// skipped; a rule the engine refuses, or whose search fails, logs a WARNING
/// and leaves the title as it was before that rule. Never throws.
std::string apply_title_replacements(const std::string& title, const common::Json& config);

}  // namespace process
