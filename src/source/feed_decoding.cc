/*
 * Finds the item array inside a decoded feed, whose layout varies from site to site, and fills in
 * missing category names. find_list returns a pointer into the caller's value together with the
 * rule that matched; apply_class uses the rule to locate the feed's `class` and writes through the
 * pointer. The decoded value must therefore stay alive and unmoved while a FoundList is in use.
 * Values of an unexpected kind raise common::Failure.
 */
#include "source/feed_decoding.h"

#include "common/failure.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"

namespace source {

using common::Json;

namespace {

constexpr std::size_t kSampleChars = 500;

// Null marks a member that was found but is not an array, so the rule still counts as matched.
Json* as_items(Json& member) { return member.is_array() ? &member : nullptr; }

std::string item_title(const Json& item) {
  // An unset vod_name falls back to `title`, and an item with neither gets a placeholder; the
  // result is used for logging only.
  if (common::member_set(item, "vod_name")) return common::text_form(item["vod_name"]);
  if (item.contains("title")) return common::text_form(item["title"]);
  return "未知";
}

}  // namespace

bool has_member(const Json& value, std::string_view name) {
  switch (value.type()) {
    case Json::value_t::object:
      return value.contains(name);
    case Json::value_t::array:
      for (const auto& element : value) {
        if (element.is_string() && element.get_ref<const std::string&>() == name) return true;
      }
      return false;
    case Json::value_t::string:
      return common::contains(value.get_ref<const std::string&>(), name);
    default:
      throw common::Failure(common::FailureKind::kForm, "无法在" + common::kind_words(value) +
                                                            "中查找 '" + std::string(name) + "'");
  }
}

const Json& member_of(const Json& value, std::string_view name) {
  if (!value.is_object()) {
    throw common::Failure(common::FailureKind::kForm, "无法读取" + common::kind_words(value) +
                                                          "的成员 '" + std::string(name) + "'");
  }
  // at() throws the JSON library's own exception for a missing key, not common::Failure, so
  // callers test with has_member first.
  return value.at(std::string(name));
}

Json& member_of(Json& value, std::string_view name) {
  // Casting const away is sound because `value` came in as a non-const reference.
  return const_cast<Json&>(member_of(static_cast<const Json&>(value), name));
}

FoundList find_list(Json& decoded) {
  if (decoded.is_array()) return {ListRule::kTopArray, &decoded};
  if (!decoded.is_object()) return {};
  // Presence decides, not content: with {"list": null, "data": [...]} the search ends here with
  // null items, and `data` is not tried.
  if (has_member(decoded, "list")) return {ListRule::kList, as_items(decoded["list"])};
  if (has_member(decoded, "data")) {
    Json& data = decoded["data"];
    // A `data` that is null or a number makes has_member throw, so the later rules are not
    // reached. An object without `list` passes on to `videos`.
    if (has_member(data, "list")) return {ListRule::kDataList, as_items(member_of(data, "list"))};
    if (data.is_array()) return {ListRule::kDataArray, &data};
  }
  if (has_member(decoded, "videos")) return {ListRule::kVideos, as_items(decoded["videos"])};
  if (has_member(decoded, "vod_list")) return {ListRule::kVodList, as_items(decoded["vod_list"])};
  if (has_member(decoded, "items")) return {ListRule::kItems, as_items(decoded["items"])};
  return {};
}

void apply_class(const Json& decoded, const FoundList& found) {
  const Json* holder = nullptr;
  if (found.rule == ListRule::kList) holder = &decoded;
  if (found.rule == ListRule::kDataList) holder = &member_of(decoded, "data");
  if (!holder || !has_member(*holder, "class")) return;

  const Json& category = member_of(*holder, "class");
  common::log_debug("从API响应中提取到分类信息: " + common::text_form(category));
  // The class is logged before this return, so it shows up even when the member found was not an
  // array.
  if (!found.items) return;
  for (Json& item : *found.items) {
    // This check applies even when `class` is not a text. Items before the offending one may
    // already have been given a type_name.
    if (!item.is_object()) {
      throw common::Failure(common::FailureKind::kForm,
                            "数据列表中有一项不是对象，而是" + common::kind_words(item));
    }
    if (common::member_set(item, "type_name") || !category.is_string()) continue;
    // `decoded` is const here, yet its items change, because found.items points into the same
    // value without const. `category` stays valid, as the insertion touches only the item's own
    // object.
    item["type_name"] = category;
    common::log_debug("为项目 '" + item_title(item) +
                      "' 设置分类名称: " + category.get<std::string>());
  }
}

std::string sample_line(const Json& item) {
  return common::first_chars(common::dump_json_line(item), kSampleChars) + "...";
}

void describe_first_item(const Json& items) {
  // front() has no defined result on an empty array, hence the precondition.
  const Json& first = items.front();
  // The level is tested first so that the item is not turned into text when the line would be
  // dropped.
  if (common::debug_enabled()) common::log_debug("数据样例 (第一条): " + sample_line(first));
  // A null or numeric first item makes has_member throw, so this logging step can fail the caller.
  if (has_member(first, "type_name")) {
    common::log_info("检测到分类名称: " + common::text_form(member_of(first, "type_name")));
  } else if (has_member(first, "type_id")) {
    common::log_info("检测到分类ID: " + common::text_form(member_of(first, "type_id")));
  } else {
    common::log_warning("未检测到分类信息，可能需要手动处理");
  }
}

}  // namespace source
