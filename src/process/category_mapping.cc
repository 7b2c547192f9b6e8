/*
 * Maps a record to a type id of the target site by trying its category name, its class tags and
 * its title in turn and stopping at the first hit. map_category_with_rule reads the fields and
 * hands each one that is set to a Cascade, whose steps search the mapping and return the id with
 * the rule that found it. Entry order matters: where several names fit in the same pass the first
 * wins, so set leaves an existing name in its place. A Cascade refers to the mapping and caches
 * its normalised names, so the mapping must not change while one runs.
 */
#include "process/category_mapping.h"

#include <array>
#include <string_view>
#include <vector>

#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"
#include "process/item_fields.h"

namespace process {

using common::Json;

namespace {

// The category names a `type_name` is searched for, in this order.
constexpr std::array<std::string_view, 5> kCommonCategories = {"电影", "电视剧", "综艺", "动漫",
                                                               "纪录片"};

// Built-in title keywords that point to one of the common categories.
struct KeywordGroup {
  // Looked up with find, so it must be spelled exactly as the mapping spells it.
  std::string_view category;
  // Sought in the lower-cased title as well as in the title itself, so a Latin keyword in lower
  // case matches whatever the title's letter case: "movie" finds "Movie" and "MOVIE".
  std::vector<std::string_view> keywords;
  std::string_view label;  // how the group's log line names its keywords
};

// Built on the first call, since the vectors need run-time storage; C++ runs this initialisation
// once even when several threads arrive together.
const std::array<KeywordGroup, 5>& keyword_groups() {
  static const std::array<KeywordGroup, 5> groups = {{
      {"电影", {"电影", "movie", "影片", "大片"}, "电影"},
      {"电视剧", {"电视剧", "剧集", "连续剧", "tv", "series", "美剧", "韩剧", "日剧"}, "剧集"},
      {"动漫", {"动漫", "动画", "anime", "卡通"}, "动漫"},
      {"综艺", {"综艺", "show", "variety", "真人秀"}, "综艺"},
      {"纪录片", {"纪录片", "documentary", "纪实", "记录片"}, "纪录片"},
  }};
  return groups;
}

std::string normalised(std::string_view text) { return common::trim(common::to_lower(text)); }

std::string in_quotes(std::string_view text) {
  std::string out(1, '\'');
  out.append(text).push_back('\'');
  return out;
}

// What a failed mapping is reported for: the record's title, or for a bare
// source category (as the setup check maps them) its name or type id.
std::string mapping_subject(const Record& record, const Json& title) {
  // Appended rather than added to a literal: gcc 12 at -O3 warns falsely
  // about `"…" + std::string&&`.
  std::string subject;
  // The warning puts the subject straight after 为, so this form brings its own leading space.
  if (common::is_set(title)) return subject.append(" ").append(in_quotes(common::text_form(title)));
  const Json& type_name = record.type_name();
  if (common::is_set(type_name)) {
    return subject.append("分类 ").append(in_quotes(common::text_form(type_name)));
  }
  const Json& type_id = record.type_id();
  if (common::is_set(type_id)) return subject.append("分类ID ").append(common::text_form(type_id));
  return " ''";
}

// The title the cascade's last steps search: `vod_name` when it is set, else
// the value of `title`, else the empty text; read so for records of every kind.
const Json& title_of(const Record& record) {
  // Static because title_of returns a reference: the fallback must outlive the call.
  static const Json no_title = "";
  const Json& name = record.member("vod_name");
  return common::is_set(name) ? name : record.member("title", no_title);
}

bool either_contains(const std::string& a, const std::string& b) {
  return common::contains(a, b) || common::contains(b, a);
}

// One run of the cascade over a mapping; normalises its names once, when a
// step first needs them.
class Cascade {
 public:
  explicit Cascade(const CategoryMapping& mapping) : mapping_(mapping) {}

  std::optional<CategoryMatch> by_type_name(const std::string& type_name);
  std::optional<CategoryMatch> by_class_tags(const std::string& vod_class);
  std::optional<CategoryMatch> by_title(const std::string& title);

 private:
  // Filled in entry order, so position i here belongs to entry i; the steps rely on this when they
  // count along with the entries. After the first fill the vector no longer changes, and
  // references to it stay valid for the cascade's life.
  const std::vector<std::string>& normalised_keys() {
    if (normalised_keys_.empty()) {
      for (const auto& entry : mapping_.entries())
        normalised_keys_.push_back(normalised(entry.name));
    }
    return normalised_keys_;
  }

  static std::optional<CategoryMatch> found(std::int64_t id, const std::string& message,
                                            MappingRule rule) {
    common::log_info(message + std::to_string(id));
    return CategoryMatch{id, rule};
  }

  const CategoryMapping& mapping_;
  std::vector<std::string> normalised_keys_;
};

std::optional<CategoryMatch> Cascade::by_type_name(const std::string& type_name) {
  const std::string subject = "分类名称 " + in_quotes(type_name);
  if (auto exact = mapping_.find(type_name)) {
    return found(*exact, subject + " 精确匹配到分类ID ", MappingRule::kExactName);
  }

  // The order of kCommonCategories decides, not that of the mapping: with both 电影 and 动漫 mapped,
  // "动漫电影" goes to 电影 unless it is a mapped name itself. A category missing from the mapping is
  // passed over, and the next may still match.
  for (std::string_view category : kCommonCategories) {
    auto entry = mapping_.find(category);
    if (entry && common::contains(type_name, category)) {
      return found(*entry, subject + " 包含关键词 " + in_quotes(category) + "，匹配到分类ID ",
                   MappingRule::kCommonCategory);
    }
  }

  // Equality and containment are tried on each name before the next one.
  const std::string name = normalised(type_name);
  // An earlier partial match therefore beats a later equal name: with Action = 5 and HD Action =
  // 6, "hd action" contains "action" and yields 5.
  std::size_t index = 0;
  for (const auto& entry : mapping_.entries()) {
    const std::string& key = normalised_keys()[index++];
    if (key == name) {
      return found(entry.id,
                   subject + " 规范化后匹配到 " + in_quotes(entry.name) + "，设置分类ID为 ",
                   MappingRule::kNormalisedName);
    }
    if (either_contains(key, name)) {
      return found(entry.id,
                   subject + " 部分匹配到关键词 " + in_quotes(entry.name) + "，设置分类ID为 ",
                   MappingRule::kPartialName);
    }
  }
  return std::nullopt;
}

std::optional<CategoryMatch> Cascade::by_class_tags(const std::string& vod_class) {
  // The order of the tags outranks the strength of a match: with 喜剧 = 7 and 动作片 = 6, "动作,喜剧"
  // yields 6, because 动作 is found within 动作片 before 喜剧 is looked at.
  for (const std::string& piece : common::split(vod_class, ",")) {
    const std::string tag = common::trim(piece);
    const std::string subject = "分类标签 " + in_quotes(tag);
    if (auto exact = mapping_.find(tag)) {
      return found(*exact, subject + " 精确匹配到分类ID ", MappingRule::kClassTag);
    }

    // Every name is tried for equality before any for containment.
    const std::string name = normalised(tag);
    // Unlike in by_type_name, with Action = 5 and HD Action = 6 the tag "hd action" yields 6:
    // equality reaches the second entry before containment is tried on the first.
    const auto& keys = normalised_keys();
    std::size_t index = 0;
    for (const auto& entry : mapping_.entries()) {
      if (keys[index++] == name) {
        return found(entry.id,
                     subject + " 规范化后匹配到 " + in_quotes(entry.name) + "，设置分类ID为 ",
                     MappingRule::kClassTag);
      }
    }
    index = 0;
    for (const auto& entry : mapping_.entries()) {
      if (either_contains(keys[index++], name)) {
        return found(entry.id,
                     subject + " 部分匹配到关键词 " + in_quotes(entry.name) + "，设置分类ID为 ",
                     MappingRule::kClassTag);
      }
    }
  }
  return std::nullopt;
}

std::optional<CategoryMatch> Cascade::by_title(const std::string& title) {
  const std::string subject = "标题 " + in_quotes(title);
  for (const auto& entry : mapping_.entries()) {
    // Names are sought as written, without lower-casing either side.
    if (common::contains(title, entry.name)) {
      return found(entry.id, subject + " 匹配到关键词 " + in_quotes(entry.name) + "，设置分类ID为 ",
                   MappingRule::kTitleKey);
    }
  }

  const std::string lower_title = common::to_lower(title);
  // Groups are tried in table order, and an unmapped one gives way to the next: "TV Movie" yields
  // 电影 through "movie" when that is mapped, else 电视剧 through "tv" if that is.
  for (const KeywordGroup& group : keyword_groups()) {
    for (std::string_view keyword : group.keywords) {
      if (!common::contains(lower_title, keyword) && !common::contains(title, keyword)) continue;
      // A group whose category is not a mapped name maps nothing.
      auto entry = mapping_.find(group.category);
      if (!entry) continue;
      return found(*entry,
                   subject + " 包含" + std::string(group.label) + "关键词 " + in_quotes(keyword) +
                       "，设置为" + std::string(group.category) + "分类 ",
                   MappingRule::kKeywordGroup);
    }
  }
  return std::nullopt;
}

}  // namespace

void CategoryMapping::set(const std::string& name, std::int64_t id) {
  for (Entry& entry : entries_) {
    if (entry.name == name) {
      entry.id = id;
      return;
    }
  }
  entries_.push_back({name, id});
}

std::optional<std::int64_t> CategoryMapping::find(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name) return entry.id;
  }
  return std::nullopt;
}

Json CategoryMapping::to_json() const {
  Json object = Json::object();
  for (const Entry& entry : entries_) object[entry.name] = entry.id;
  return object;
}

std::string CategoryMapping::text() const { return common::repr_form(to_json()); }

std::optional<std::int64_t> map_category(const Record& record, const CategoryMapping& mapping) {
  if (auto match = map_category_with_rule(record, mapping)) return match->id;
  return std::nullopt;
}

std::string_view rule_name(MappingRule rule) {
  switch (rule) {
    case MappingRule::kExactName:
      return "exact name";
    case MappingRule::kCommonCategory:
      return "common category";
    case MappingRule::kNormalisedName:
      return "normalised name";
    case MappingRule::kPartialName:
      return "partial";
    case MappingRule::kClassTag:
      return "tag";
    case MappingRule::kTitleKey:
      return "title key";
    case MappingRule::kKeywordGroup:
      return "keyword group";
  }
  // Reached only for a value outside the enumeration; with no default case, compilers can warn
  // when a new rule lacks its name.
  return "";
}

std::optional<CategoryMatch> map_category_with_rule(const Record& record,
                                                    const CategoryMapping& mapping) {
  // An empty mapping returns before any field is checked, so even a malformed record gives nothing
  // here instead of an exception.
  if (mapping.empty()) {
    common::log_warning("分类映射规则为空，无法进行分类映射");
    return std::nullopt;
  }
  require_object(record.fields());
  const Json& title = title_of(record);
  // Rendering the mapping goes through every entry, so it is done only when debug logging is on.
  if (common::debug_enabled()) {
    common::log_debug("尝试为 " + in_quotes(common::text_form(title)) + " 进行分类映射");
    common::log_debug("当前分类映射规则: " + mapping.text());
  }

  Cascade cascade(mapping);
  const Json& type_name = record.type_name();
  if (common::is_set(type_name)) {
    common::log_debug("尝试匹配分类名称: " + in_quotes(common::text_form(type_name)));
    // Each field's type is checked only when its step is reached: a vod_class that is not text
    // raises nothing if type_name has already matched.
    if (auto id = cascade.by_type_name(require_text(type_name, "分类名称 type_name"))) return id;
  }

  const Json& vod_class = record.member("vod_class");
  if (common::is_set(vod_class)) {
    common::log_debug("尝试匹配分类标签: " + in_quotes(common::text_form(vod_class)));
    if (auto id = cascade.by_class_tags(require_text(vod_class, "分类标签 vod_class"))) return id;
  }

  if (common::is_set(title)) {
    common::log_debug("尝试通过标题匹配: " + in_quotes(common::text_form(title)));
    if (auto id = cascade.by_title(require_text(title, "标题"))) return id;
  }
  common::log_warning("无法为" + mapping_subject(record, title) + " 映射分类ID");
  return std::nullopt;
}

}  // namespace process
