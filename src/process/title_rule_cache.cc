/*
 * Compiles title rules, keeping a refusal as text, and shares them through a map behind a
 * reader-writer lock. A lookup holds the shared lock, and the exclusive lock is taken just to
 * insert.
 */
#include "process/title_rule_cache.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "common/failure.h"

namespace process {

CompiledRule::CompiledRule(const std::string& pattern, const std::string& replacement) {
  try {
    pattern_ = std::make_unique<RegexPattern>(pattern);
    // The pattern must be compiled first, since the replacement is checked against its groups. If
    // this step throws, pattern_ stays set, so it is the empty replacement_ that marks a refused
    // rule.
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

std::shared_ptr<const CompiledRule> compiled_rule(const std::string& pattern,
                                                  const std::string& replacement) {
  static std::shared_mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<const CompiledRule>> store;

  // The pattern's length first keeps the key unambiguous whatever the texts hold.
  std::string key = std::to_string(pattern.size()) + ':' + pattern + replacement;
  {
    std::shared_lock<std::shared_mutex> reading(mutex);
    // Pattern ab with replacement c has the key 2:abc, and a with bc has 1:abc.
    auto found = store.find(key);
    if (found != store.end()) return found->second;
  }
  // Compiled outside the lock; when two threads race, the first stored wins.
  auto rule = std::make_shared<const CompiledRule>(pattern, replacement);
  std::unique_lock<std::shared_mutex> writing(mutex);
  return store.try_emplace(std::move(key), std::move(rule)).first->second;
}

}  // namespace process
