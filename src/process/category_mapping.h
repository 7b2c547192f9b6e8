#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "process/record.h"

namespace process {

/// Category names of the sources mapped to type ids of the target site, in
/// the configuration's order; each name once.
class CategoryMapping {
 public:
  struct Entry {
    std::string name;
    std::int64_t id = 0;
    bool operator==(const Entry&) const = default;
  };

  /// Adds `name` at the end, or gives it `id` where it stands.
  void set(const std::string& name, std::int64_t id);

  /// The id of `name`, or nothing when it is not a mapped name.
  std::optional<std::int64_t> find(std::string_view name) const;

  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  /// The mapping as an ordered JSON object (name → id).
  common::Json to_json() const;

  /// The entries in order as the operator reads them: {'电影': 1, '电视剧': 2}.
  std::string text() const;

  bool operator==(const CategoryMapping&) const = default;

 private:
  std::vector<Entry> entries_;
};

/// Finds the type id of the target site for a record through a fixed
/// cascade over `mapping`, in its order: the record's `type_name` (exact,
/// the common categories, then normalised or partial), its `vod_class` tags
/// (exact, normalised, partial), then its title as a video names it
/// (`vod_name`, else `title`, whatever the record's kind: names it contains,
/// then built-in keyword groups). Each step logs what it tried and what it
/// found. Nothing when no step finds a name. Reads the record only; throws
/// when a field it works on is set but is not text.
std::optional<std::int64_t> map_category(const Record& record, const CategoryMapping& mapping);

/// The step of `map_category`'s cascade that found a type id.
enum class MappingRule {
  kExactName,       // `type_name` is a mapped name
  kCommonCategory,  // `type_name` contains a common category that is mapped
  kNormalisedName,  // `type_name` equals a mapped name after trimming and lower case
  kPartialName,     // `type_name` and a mapped name contain one another
  kClassTag,        // one of the `vod_class` tags
  kTitleKey,        // the title contains a mapped name
  kKeywordGroup,    // the title holds a built-in keyword of a mapped category
};

struct CategoryMatch {
  std::int64_t id = 0;
  MappingRule rule = MappingRule::kExactName;
};

/// `map_category`, telling also which step found the id (same records logged).
std::optional<CategoryMatch> map_category_with_rule(const Record& record,
                                                    const CategoryMapping& mapping);

/// A short English name of the rule for the operator: "exact name",
/// "common category", "normalised name", "partial", "tag", "title key",
/// "keyword group".
std::string_view rule_name(MappingRule rule);

}  // namespace process
