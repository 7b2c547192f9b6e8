/*
 * Proposes, for each source category, the target categories it should be bound to. Binder prepares
 * comparable keys for the targets and synonym groups, then goes through the source in order,
 * trying an existing mapping, the same name, a similar name, a synonym and finally the parent's
 * match. A parent is decided on demand before its child, and its result is stored so that it is
 * not worked out twice. The proposals come back in source order. Synonym groups read from JSON can
 * be supplied through the rules and add to the built-in ones.
 */
#include "process/category_binding.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "common/failure.h"
#include "common/han_folding.h"
#include "common/text.h"
#include "common/values.h"

namespace process {

using common::Json;

namespace {

// Words that sites add to a category name without changing its meaning.
constexpr std::array<std::string_view, 5> kNameSuffixes = {"频道", "节目", "片", "剧", "类"};

// Names that mean the same category on different sites.
const std::vector<std::vector<std::string>>& builtin_synonyms() {
  // Built once, on first use. Binder passes these names through comparable(), so 港剧 takes part in
  // matching as 港.
  static const std::vector<std::vector<std::string>> groups = {
      {"连续剧", "电视剧", "剧集"},
      {"大陆剧", "国产剧", "内地剧"},
      {"香港剧", "港剧"},
      {"台湾剧", "台剧"},
      {"日本剧", "日剧"},
      {"韩国剧", "韩剧"},
      {"欧美剧", "美剧", "英剧"},
      {"动漫", "动画", "番剧"},
      {"纪录片", "记录片"},
      {"综艺", "综艺节目", "真人秀"},
      {"电影", "影片"},
  };
  return groups;
}

// Adult categories: filed only where a name says so, never under their
// parent (伦理片 is no 电影 for the operator's site).
constexpr std::array<std::string_view, 6> kNeverGuessed = {"伦理", "福利", "写真",
                                                           "情色", "三级", "成人"};

// The form in which two names count as the same category.
std::string comparable(std::string_view name) {
  // Case, script and outer spaces are evened out before the suffixes are tested, as those are
  // compared byte for byte.
  std::string key = common::to_lower(common::fold_traditional(common::trim_view(name)));
  // Repeated, so that 喜剧 and 喜剧片 meet.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (std::string_view suffix : kNameSuffixes) {
      // Strictly longer, so a name that is itself a suffix, such as 剧, is kept instead of becoming
      // empty.
      if (key.size() > suffix.size() && key.ends_with(suffix)) {
        key = common::trim(std::string_view(key).substr(0, key.size() - suffix.size()));
        dropped = true;
        // Starts over from the first suffix, since the shortened key may end in one already
        // passed: 喜剧片 becomes 喜剧, then 喜.
        break;
      }
    }
  }
  return key;
}

// Looks the name up exactly as written, without comparable(). A mapping that is no object counts
// as empty.
std::optional<std::int64_t> mapped_id(const Json& mapping, const std::string& name) {
  if (!mapping.is_object()) return std::nullopt;
  auto entry = mapping.find(name);
  if (entry == mapping.end()) return std::nullopt;
  return common::to_integer(*entry);
}

// Holds references to the caller's categories and rules, which must outlive it. It serves a single
// run(), which moves the proposals out.
class Binder {
 public:
  Binder(const std::vector<SiteCategory>& source, const std::vector<SiteCategory>& target,
         const BindingRules& rules)
      : source_(source),
        target_(target),
        rules_(rules),
        proposals_(source.size()),
        state_(source.size(), State::kOpen) {
    // Keeps target_keys_ parallel to target_, so one index serves both.
    for (const SiteCategory& category : target) target_keys_.push_back(comparable(category.name));
    for (const auto* groups : {&builtin_synonyms(), &rules.synonyms}) {
      for (const auto& group : *groups) {
        std::vector<std::string> keys;
        for (const std::string& name : group) keys.push_back(comparable(name));
        // Groups are stored side by side, not merged, even when they share a name.
        synonym_keys_.push_back(std::move(keys));
      }
    }
  }

  std::vector<BindingProposal> run() {
    for (std::size_t index = 0; index < source_.size(); ++index) propose(index);
    return std::move(proposals_);
  }

 private:
  // kBusy marks a category whose decision is still under way further up the call stack.
  enum class State { kOpen, kBusy, kDone };

  // The reference stays valid through the recursion into parents because proposals_ gets its full
  // size in the constructor and does not grow.
  const BindingProposal& propose(std::size_t index) {
    BindingProposal& proposal = proposals_[index];
    if (state_[index] != State::kOpen) return proposal;  // done, or a loop of parents
    // Set before decide(), which may come back here through the parents. If A and B name each
    // other as parent, B gets A's undecided proposal and the recursion ends.
    state_[index] = State::kBusy;
    proposal.source = source_[index];
    decide(proposal, parent_index(source_[index]));
    state_[index] = State::kDone;
    return proposal;
  }

  std::optional<std::size_t> parent_index(const SiteCategory& category) const {
    // A parent of 0 means none, and a category that is its own parent is treated the same way.
    if (category.parent == 0 || category.parent == category.id) return std::nullopt;
    for (std::size_t index = 0; index < source_.size(); ++index) {
      if (source_[index].id == category.parent) return index;
    }
    // A parent id that the source does not list leaves the category without a parent instead of
    // failing.
    return std::nullopt;
  }

  void decide(BindingProposal& proposal, std::optional<std::size_t> parent) {
    const std::string& name = proposal.source.name;
    if (!rules_.replace) {
      // An existing mapping wins over every name rule and is taken before the parent is looked at.
      // With replace set it is ignored.
      if (auto id = mapped_id(rules_.mapping, name)) {
        proposal.rule = BindingRule::kKept;
        proposal.targets = {target_by_id(*id)};
        return;
      }
    }
    // The parent's own match, which also settles ties between candidates.
    const BindingProposal* parent_match = nullptr;
    if (parent) {
      // Decides the parent now if it has not been reached yet, so the result does not depend on
      // parents being listed before their children.
      const BindingProposal& candidate = propose(*parent);
      if (candidate.mapped()) parent_match = &candidate;
    }

    const std::string key = comparable(name);
    // Ordered from the strictest test to the loosest. The first rule that finds a candidate ends
    // the search, so an exact name is not put in doubt by a synonym elsewhere.
    const std::pair<BindingRule, std::function<bool(std::size_t)>> rules[] = {
        {BindingRule::kSameName, [&](std::size_t t) { return target_[t].name == name; }},
        {BindingRule::kSimilarName, [&](std::size_t t) { return target_keys_[t] == key; }},
        {BindingRule::kSynonym, [&](std::size_t t) { return synonyms(key, target_keys_[t]); }},
    };
    for (const auto& [rule, fits] : rules) {
      std::vector<SiteCategory> found;
      for (std::size_t t = 0; t < target_.size(); ++t) {
        if (fits(t)) found.push_back(target_[t]);
      }
      if (found.empty()) continue;
      narrow_by_parent(found, parent_match);
      // When several candidates remain, all of them are kept in targets under kConflict, so the
      // choice is left open rather than made by list order.
      proposal.rule = found.size() == 1 ? rule : BindingRule::kConflict;
      proposal.targets = std::move(found);
      return;
    }

    // Reached when no name rule found a candidate. 伦理片 has the key 伦理, so it does not inherit 电影
    // from its parent and stays without targets.
    if (parent_match && !never_guessed(key)) {
      proposal.rule = BindingRule::kParent;
      proposal.targets = parent_match->targets;
    }
  }

  // Of several candidates, those under the target category that the
  // source's parent maps to, when that leaves exactly one.
  static void narrow_by_parent(std::vector<SiteCategory>& found, const BindingProposal* parent) {
    // A parent with several targets of its own cannot settle a tie.
    if (found.size() < 2 || !parent || parent->targets.size() != 1) return;
    std::vector<SiteCategory> under;
    for (const SiteCategory& category : found) {
      // If the parent maps to target 1 and the candidates lie under targets 1 and 2, the one under
      // 1 is kept.
      if (category.parent == parent->targets.front().id) under.push_back(category);
    }
    // With none or several left, found stays untouched, so the conflict still lists every
    // candidate.
    if (under.size() == 1) found = std::move(under);
  }

  // Both keys must stand in the same group. Sharing a third name across two groups does not make
  // them synonyms.
  bool synonyms(const std::string& a, const std::string& b) const {
    return std::any_of(synonym_keys_.begin(), synonym_keys_.end(), [&](const auto& keys) {
      return std::find(keys.begin(), keys.end(), a) != keys.end() &&
             std::find(keys.begin(), keys.end(), b) != keys.end();
    });
  }

  // Looks for the word anywhere in the key, so longer names that contain it are caught too.
  static bool never_guessed(const std::string& key) {
    return std::any_of(kNeverGuessed.begin(), kNeverGuessed.end(),
                       [&](std::string_view word) { return common::contains(key, word); });
  }

  SiteCategory target_by_id(std::int64_t id) const {
    for (const SiteCategory& category : target_) {
      if (category.id == id) return category;
    }
    // A mapped id that the target does not list still yields an entry, with its number and an
    // empty name, so the kept mapping is not lost.
    return SiteCategory{id, 0, ""};
  }

  const std::vector<SiteCategory>& source_;
  const std::vector<SiteCategory>& target_;
  const BindingRules& rules_;
  std::vector<std::string> target_keys_;
  std::vector<std::vector<std::string>> synonym_keys_;
  std::vector<BindingProposal> proposals_;
  std::vector<State> state_;
};

}  // namespace

// Turns {"综艺": "真人秀"} into the group 综艺, 真人秀. Null means no groups, and any other wrong shape
// throws, so no partial result is returned.
std::vector<std::vector<std::string>> read_synonym_groups(const Json& value) {
  std::vector<std::vector<std::string>> groups;
  if (value.is_null()) return groups;
  if (!value.is_object()) {
    throw common::Failure(
        common::FailureKind::kForm,
        "category_synonyms 应为对象(名称 → 同义名称的列表)，而不是" + common::kind_words(value));
  }
  for (const auto& [name, names] : value.items()) {
    std::vector<std::string> group = {name};
    // A single string is wrapped as a list of one, so both spellings go through the same checks.
    const Json listed = names.is_string() ? Json::array({names}) : names;
    if (!listed.is_array()) {
      throw common::Failure(common::FailureKind::kForm,
                            "category_synonyms 的 '" + name + "' 应为名称的列表");
    }
    for (const Json& other : listed) {
      if (!other.is_string()) {
        throw common::Failure(common::FailureKind::kForm,
                              "category_synonyms 的 '" + name + "' 列出的不全是名称");
      }
      group.push_back(other.get<std::string>());
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<BindingProposal> propose_bindings(const std::vector<SiteCategory>& source,
                                              const std::vector<SiteCategory>& target,
                                              const BindingRules& rules) {
  return Binder(source, target, rules).run();
}

std::string_view binding_rule_name(BindingRule rule) {
  switch (rule) {
    case BindingRule::kKept:
      return "kept";
    case BindingRule::kSameName:
      return "same name";
    case BindingRule::kSimilarName:
      return "similar name";
    case BindingRule::kSynonym:
      return "synonym";
    case BindingRule::kParent:
      return "parent";
    case BindingRule::kConflict:
      return "conflict";
    case BindingRule::kNone:
      return "unmapped";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace process
