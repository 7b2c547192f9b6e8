#include "config/config_check.h"

#include <string>
#include <vector>

#include "cms/item_form.h"
#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "config/config_keys.h"
#include "config/settings.h"
#include "process/content_kind.h"

namespace config {

using common::Json;

namespace {

// A list setting whose entries must be texts. Null counts as missing.
void check_text_list(const Json& document, const std::string& key, const std::string& not_a_list,
                     std::vector<std::string>& problems) {
  const Json list = common::member_or(document, key, Json());
  if (list.is_null()) return;
  if (!list.is_array()) return problems.push_back(not_a_list);
  for (const Json& entry : list) {
    if (!entry.is_string()) {
      problems.push_back("'" + key + "'中的 " + common::repr_form(entry) + " 不是文本，已忽略该项");
    }
  }
}

// The keys that shape each posted record. What is reported here is ignored
// where it is read: a map or allow list of the wrong kind as if missing,
// `extra_fields` of the wrong kind as the default list, and each bad entry.
void check_record_keys(const Json& document, std::vector<std::string>& problems) {
  const Json map = common::member_or(document, "play_from_map", Json());
  if (map.is_object()) {
    for (const auto& [code, site_code] : map.items()) {
      if (!site_code.is_string()) {
        problems.push_back("'play_from_map'中 '" + code + "' 的值 " + common::repr_form(site_code) +
                           " 不是文本，已忽略该项");
      }
    }
  } else if (!map.is_null()) {
    problems.emplace_back("'play_from_map'配置必须是对象(源站播放器编码 → 本站播放器编码)，已忽略");
  }
  check_text_list(document, "play_from_allow", "'play_from_allow'配置必须是列表类型，已忽略",
                  problems);
  check_text_list(document, "extra_fields",
                  "'extra_fields'配置必须是列表类型，已忽略，将发送默认的附加字段", problems);
  const Json fields = common::member_or(document, "extra_fields", Json());
  for (const Json& name : fields.is_array() ? fields : Json::array()) {
    if (name.is_string() && cms::is_base_field(name.get_ref<const std::string&>())) {
      problems.push_back("'extra_fields'中的 '" + name.get<std::string>() +
                         "' 是每次都发送的字段，已忽略该项");
    }
  }
}

// A source whose `kind` is unknown is skipped where the entry is read.
void check_source_kinds(const Json& sources, std::vector<std::string>& problems) {
  for (const Json& entry : sources) {
    const Json kind = common::member_or(entry, "kind", Json());
    if (kind.is_null() ||
        (kind.is_string() && process::content_kind_named(kind.get<std::string>()))) {
      continue;
    }
    problems.push_back("来源 " + common::text_form(common::member_or(entry, "url", Json(""))) +
                       " 的 'kind' " + common::repr_form(kind) + " 不是 " +
                       process::kind_names("、") + " 之一，已跳过该来源");
  }
}

}  // namespace

process::CategoryMapping convert_category_mapping(const Json& configured) {
  process::CategoryMapping converted;
  for (const auto& [name, id] : configured.items()) {
    if (auto integer = common::to_integer(id)) {
      converted.set(name, *integer);
    } else {
      common::log_warning("分类映射 '" + name + "' 的ID '" + common::text_form(id) +
                          "' 不是有效的整数，将被忽略");
    }
  }
  return converted;
}

bool validate_config(Json& document, process::CategoryMapping& mapping) {
  std::vector<std::string> problems;

  const Json& url = common::member_or(document, "maccms_url", Json());
  if (!common::is_set(url)) {
    problems.emplace_back("缺少'maccms_url'配置，无法连接苹果CMS");
  } else {
    if (!url.is_string())
      throw common::Fatal(
          common::FailureKind::kForm,
          should_be(*find_key(Level::kTop, "maccms_url")) + common::kind_words(url));
    std::string normalised = url.get<std::string>();
    if (normalised.rfind("http://", 0) != 0 && normalised.rfind("https://", 0) != 0) {
      normalised = "http://" + normalised;
    }
    if (normalised.back() != '/') normalised += '/';
    document["maccms_url"] = normalised;
  }

  if (!common::member_set(document, "api_key")) {
    problems.emplace_back("缺少'api_key'配置，无法进行入库操作");
  }

  const Json& sources = common::member_or(document, "collect_urls", Json());
  if (sources.is_array() && sources.empty()) {
    problems.emplace_back("'collect_urls'配置为空列表，没有指定采集来源");
  } else if (!common::is_set(sources)) {
    problems.emplace_back("缺少'collect_urls'配置，没有指定采集来源");
  } else if (!sources.is_array()) {
    problems.emplace_back("'collect_urls'配置必须是列表类型");
  } else {
    check_source_kinds(sources, problems);
  }

  bool name_mapping = common::is_set(
      common::member_or(document, "enable_name_mapping", Json(kNameMappingWhenMissing)));
  const Json& configured = common::member_or(document, "category_mapping", Json::object());
  if (!configured.is_object()) {
    throw common::Fatal(
        common::FailureKind::kForm,
        should_be(*find_key(Level::kTop, "category_mapping")) + common::kind_words(configured));
  }
  process::CategoryMapping converted = convert_category_mapping(configured);
  document["category_mapping"] = converted.to_json();
  mapping = converted;

  if (name_mapping && converted.empty()) {
    common::log_warning("启用了分类名称映射，但分类映射规则为空或无有效规则");
  } else if (name_mapping) {
    common::log_info("已启用分类名称映射，共有 " + std::to_string(converted.size()) +
                     " 条有效映射规则");
  } else {
    common::log_info("分类名称映射功能已禁用，将使用默认分类ID");
  }
  common::log_debug("转换后的分类映射规则: " + converted.text());

  check_record_keys(document, problems);
  for (const auto& problem : problems) common::log_warning("配置问题: " + problem);
  warn_unknown_keys(document);
  return problems.empty();
}

}  // namespace config
