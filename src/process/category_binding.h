#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace process {

/// One category of a MacCMS site's class list.
struct SiteCategory {
  std::int64_t id = 0;
  std::int64_t parent = 0;  // 0: a top-level category
  std::string name;
};

/// The rule that found a source category's target category, in the order
/// they are tried.
enum class BindingRule {
  kKept,         // its name is in `category_mapping` already
  kSameName,     // a target category of the very same name
  kSimilarName,  // equal once trimmed, folded to simplified characters and a trailing
                 // 片/剧/类/频道/节目 dropped
  kSynonym,      // names of one synonym group
  kParent,       // no match of its own: its parent category's
  kConflict,     // two or more target categories fit equally well
  kNone,
};

struct BindingProposal {
  SiteCategory source;
  BindingRule rule = BindingRule::kNone;
  /// The target category (one) for a match, the candidates for a conflict,
  /// none otherwise. A kept id the target list lacks has an empty name.
  std::vector<SiteCategory> targets;

  bool mapped() const { return rule != BindingRule::kConflict && rule != BindingRule::kNone; }
};

/// What the rules take besides the two lists.
struct BindingRules {
  common::Json mapping = common::Json::object();   // `category_mapping` as configured
  std::vector<std::vector<std::string>> synonyms;  // groups added to the built-in ones
  bool replace = false;                            // propose again for names already mapped
};

/// `category_synonyms`: an object whose every member is a name and the list
/// of names (or one name) that mean the same; each member is one group.
/// Null gives none. Throws common::Failure for any other form.
std::vector<std::vector<std::string>> read_synonym_groups(const common::Json& value);

/// One proposal for each category of `source`, in its order. Categories
/// such as 伦理片 are never filed under their parent by guess.
std::vector<BindingProposal> propose_bindings(const std::vector<SiteCategory>& source,
                                              const std::vector<SiteCategory>& target,
                                              const BindingRules& rules);

/// "kept", "same name", "similar name", "synonym", "parent", "conflict", "unmapped".
std::string_view binding_rule_name(BindingRule rule);

}  // namespace process
