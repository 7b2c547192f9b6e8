/*
 * Checks the configuration in place and collects its faults instead of stopping at the first, so
 * that one run reports them all. Missing values and a badly shaped source list become problems,
 * logged at the end, and make the result false. A site address or a category mapping of the wrong
 * type throws common::Failure at once.
 */
#include "app/config_check.h"

#include <string>
#include <vector>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"

namespace app {

using common::Json;

std::string mapping_text(const Json& mapping) { return common::repr_form(mapping); }

bool validate_config(Json& document, Json& mapping) {
  std::vector<std::string> problems;

  const Json& url = common::member_or(document, "maccms_url", Json());
  if (!common::is_set(url)) {
    problems.emplace_back("缺少'maccms_url'配置，无法连接苹果CMS");
  } else {
    if (!url.is_string())
      throw common::Failure("'maccms_url' must be a text, not " + std::string(url.type_name()));
    std::string normalised = url.get<std::string>();
    if (normalised.rfind("http://", 0) != 0 && normalised.rfind("https://", 0) != 0) {
      normalised = "http://" + normalised;
    }
    // The scheme is in place by now, so the text is never empty and back() is valid.
    if (normalised.back() != '/') normalised += '/';
    document["maccms_url"] = normalised;
  }

  if (!common::member_set(document, "api_key")) {
    problems.emplace_back("缺少'api_key'配置，无法进行入库操作");
  }

  const Json& sources = common::member_or(document, "collect_urls", Json());
  // Tested before is_set so that an empty list gets its own message.
  if (sources.is_array() && sources.empty()) {
    problems.emplace_back("'collect_urls'配置为空列表，没有指定采集来源");
  } else if (!common::is_set(sources)) {
    problems.emplace_back("缺少'collect_urls'配置，没有指定采集来源");
  } else if (!sources.is_array()) {
    problems.emplace_back("'collect_urls'配置必须是列表类型");
  }

  bool name_mapping =
      common::is_set(common::member_or(document, "enable_name_mapping", Json(true)));
  const Json& configured = common::member_or(document, "category_mapping", Json::object());
  if (!configured.is_object()) {
    throw common::Failure("'category_mapping' must be an object, not " +
                          std::string(configured.type_name()));
  }
  // Ids that to_integer turns down are dropped with a warning; they do not make the result false.
  Json converted = Json::object();
  for (const auto& [name, id] : configured.items()) {
    if (auto integer = common::to_integer(id)) {
      converted[name] = *integer;
    } else {
      common::log_warning("分类映射 '" + name + "' 的ID '" + common::text_form(id) +
                          "' 不是有效的整数，将被忽略");
    }
  }
  // The document and the caller's mapping receive the same filtered rules. After a throw above,
  // mapping is untouched, though the address may already be rewritten.
  document["category_mapping"] = converted;
  mapping = converted;

  if (name_mapping && converted.empty()) {
    common::log_warning("启用了分类名称映射，但分类映射规则为空或无有效规则");
  } else if (name_mapping) {
    common::log_info("已启用分类名称映射，共有 " + std::to_string(converted.size()) +
                     " 条有效映射规则");
  } else {
    common::log_info("分类名称映射功能已禁用，将使用默认分类ID");
  }
  common::log_debug("转换后的分类映射规则: " + mapping_text(converted));

  for (const auto& problem : problems) common::log_warning("配置问题: " + problem);
  return problems.empty();
}

}  // namespace app
