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

Verdict refuse(std::string title, const std::string& logged, std::string reason) {
  common::log_debug("验证失败: " + logged);
  return {false, std::move(title), std::move(reason)};
}

// The last step, once every check has passed: the play groups as the site
// knows them. A record left without one would reach the site empty-handed.
Verdict settle_play_sources(Record& record, const PlaySourceRules& rules,
                            const std::string& title) {
  PlaySourceChange change = apply_play_sources(record, rules);
  if (change.removed.empty()) return {true, title, ""};
  const std::string codes = common::join(change.removed, ", ");
  if (change.no_play_group_left) {
    common::log_warning("'" + title + "' 的播放组均不在允许列表中，已过滤: " + codes);
    return {false, title, "播放组均不在允许列表中: " + codes};
  }
  common::log_debug("'" + title + "' 移除不在允许列表中的播放组: " + codes);
  return {true, title, ""};
}

// Why a video whose year lies outside the configured range is refused.
std::optional<std::string> year_refusal(const Record& record,
                                        const std::optional<YearRange>& years) {
  if (!years) return std::nullopt;
  const std::optional<int> year =
      record_year(common::member_or(record.fields(), "vod_year", Json()));
  if (!year || !outside(*years, *year)) return std::nullopt;
  return "年份 " + std::to_string(*year) + " 不在 " + years->text + " 内";
}

bool blank(const Json& value, std::string_view what) {
  return !common::is_set(value) || common::trim_view(require_text(value, what)).empty();
}

// `title` holds the title after the rules once they were applied, for the
// verdict of a check that throws after that.
Verdict check_item(Record& record, const ValidationRules& rules, std::string& title) {
  require_object(record.fields());
  const Json& title_value = record.title();
  if (!common::is_set(title_value)) return refuse("", "缺少标题", "缺少标题");
  // A copy: the write-back below replaces the value it comes from.
  const std::string original_title = require_text(title_value, "标题");
  if (common::trim_view(original_title).empty()) return refuse("", "缺少标题", "缺少标题");

  title = apply_title_replacements(original_title, rules.titles);
  const std::string quoted = "《" + title + "》 ";
  if (const std::string* keyword = matching_filter_keyword(rules.filters, title)) {
    return refuse(title, quoted + "含有过滤关键词", "含有过滤关键词 '" + *keyword + "'");
  }

  if (title != original_title) {
    common::log_debug("标题替换: '" + original_title + "' -> '" + title + "'");
    record.rename(title);
  }

  // The other kinds' required fields are checked before their post, with the
  // site's own reasons, once preparation has assigned the type id.
  const bool checked_here = record.kind().checked_in_validation;
  if (checked_here && common::is_numeric_zero(record.type_id()) &&
      blank(record.type_name(), "type_name")) {
    return refuse(title, quoted + "缺少分类信息", "缺少分类信息");
  }
  if (checked_here && blank(record.play_url(), record.kind().play_url)) {
    return refuse(title, quoted + "缺少播放链接", "缺少播放链接");
  }
  if (const FilterRule* rule = matching_filter_rule(rules.filters, title)) {
    const std::string reason = "匹配过滤规则 '" + rule->text + "'";
    return refuse(title, quoted + reason, reason);
  }
  if (!checked_here) return {true, title, ""};
  if (auto reason = year_refusal(record, rules.years))
    return refuse(title, quoted + *reason, *reason);
  return settle_play_sources(record, rules.play_sources, title);
}

}  // namespace

std::optional<YearRange> read_years(const Json& document, const std::string& whose) {
  auto it = document.find("years");
  if (it == document.end()) return std::nullopt;
  if (auto range = read_year_range(*it)) return range;
  common::log_warning("配置问题: " + whose +
                      "'years' 应为 \"2015-\"、\"-2020\"、\"2018-2022\" 或一个年份，而不是" +
                      common::kind_and_value(*it) + "，已忽略");
  return std::nullopt;
}

ValidationRules read_validation_rules(const Json& document) {
  return {read_title_rules(document), read_filter_rules(document), read_play_source_rules(document),
          read_years(document, "")};
}

Verdict judge_item(Record& record, const ValidationRules& rules) {
  std::string title;
  try {
    return check_item(record, rules, title);
  } catch (const std::exception& failure) {
    const std::string reason = "验证数据项异常: " + common::describe(failure);
    common::log_error(reason);
    return {false, title, reason};
  }
}

}  // namespace process
