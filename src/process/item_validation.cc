#include "process/item_validation.h"

#include <string>
#include <vector>

#include "common/failure.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"
#include "process/item_fields.h"
#include "process/play_sources.h"
#include "process/title_rules.h"

namespace process {

using common::Json;

namespace {

// The entries of a configured word list. A single text counts as a list of
// one; anything else but a list is a configuration fault.
std::vector<const Json*> list_entries(const Json& value, const char* key) {
  std::vector<const Json*> entries;
  if (value.is_string()) {
    entries.push_back(&value);
  } else if (value.is_array()) {
    for (const Json& entry : value) entries.push_back(&entry);
  } else {
    throw common::Failure(std::string("'") + key + "' must be a list of texts, not " +
                          value.type_name() + " " + common::repr_form(value));
  }
  return entries;
}

bool refuse(const std::string& reason) {
  common::log_debug("验证失败: " + reason);
  return false;
}

// The last step, once every check has passed: the play groups as the site
// knows them. A record left without one would reach the site empty-handed.
bool settle_play_sources(Json& item, const Json& config, const std::string& title) {
  PlaySourceChange change = apply_play_sources(item, config);
  if (change.removed.empty()) return true;
  const std::string codes = common::join(change.removed, ", ");
  if (change.no_play_group_left) {
    common::log_warning("'" + title + "' 的播放组均不在允许列表中，已过滤: " + codes);
    return false;
  }
  common::log_debug("'" + title + "' 移除不在允许列表中的播放组: " + codes);
  return true;
}

bool check_item(Json& item, const Json& config) {
  require_object(item);
  const Json& title_value = item_title(item);
  if (!common::is_set(title_value)) return refuse("缺少标题");
  // A copy: the write-back below replaces the value it comes from.
  const std::string original_title = require_text(title_value, "the title");
  if (common::trim_view(original_title).empty()) return refuse("缺少标题");

  std::string title = apply_title_replacements(original_title, config);
  const std::string quoted = "《" + title + "》 ";

  const Json& keywords = member(config, "filter_keywords");
  if (common::is_set(keywords)) {
    for (const Json* keyword : list_entries(keywords, "filter_keywords")) {
      if (common::contains(title, require_text(*keyword, "a filter keyword"))) {
        return refuse(quoted + "含有过滤关键词");
      }
    }
  }

  if (title != original_title) {
    common::log_debug("标题替换: '" + original_title + "' -> '" + title + "'");
    item["vod_name"] = title;
    if (item.contains("title")) item["title"] = title;
  }

  static const Json no_type_id = 0;
  if (common::is_numeric_zero(member(item, "type_id", no_type_id))) {
    const Json& type_name = member(item, "type_name");
    if (!common::is_set(type_name) ||
        common::trim_view(require_text(type_name, "type_name")).empty()) {
      return refuse(quoted + "缺少分类信息");
    }
  }

  const Json& play_url = member(item, "vod_play_url");
  if (!common::is_set(play_url) ||
      common::trim_view(require_text(play_url, "vod_play_url")).empty()) {
    return refuse(quoted + "缺少播放链接");
  }

  if (common::member_set(config, "enable_filter")) {
    static const Json no_rules = Json::array();
    const Json& rules = member(config, "filter_rules", no_rules);
    std::string lower_title = common::to_lower(title);
    for (const Json* rule : list_entries(rules, "filter_rules")) {
      if (!common::is_set(*rule)) continue;
      const std::string& text = require_text(*rule, "a filter rule");
      if (common::contains(lower_title, common::to_lower(text))) {
        return refuse(quoted + "匹配过滤规则 '" + text + "'");
      }
    }
  }
  return settle_play_sources(item, config, title);
}

}  // namespace

bool validate_item(Json& item, const Json& config) {
  try {
    return check_item(item, config);
  } catch (const std::exception& failure) {
    common::log_error("验证数据项异常: " + common::describe(failure));
    return false;
  }
}

}  // namespace process
