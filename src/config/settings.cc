#include "config/settings.h"

#include <algorithm>
#include <map>
#include <utility>

#include "cms/four_byte_chars.h"
#include "cms/item_form.h"
#include "common/failure.h"
#include "common/values.h"

namespace config {

using common::Json;

namespace {

[[noreturn]] void refuse(std::string message) {
  throw common::Fatal(common::FailureKind::kForm, std::move(message));
}

void read_switch(const Json& document, const char* key, bool& setting) {
  if (auto it = document.find(key); it != document.end()) setting = common::is_set(*it);
}

// A pause bound must read as a number for construction to succeed, yet only
// a JSON number (or true/false) serves when the pause is drawn.
void read_pause_bound(const Json& document, const char* key, Checked<double>& bound) {
  auto it = document.find(key);
  if (it == document.end()) return;
  if (!common::to_real(*it)) {
    refuse(std::string("'") + key + "' 无法转换为数字: " + common::text_form(*it));
  }
  if (!common::is_number_like(*it)) {
    bound = Checked<double>::invalid(std::string("'") + key + "' 应为秒数，而不是" +
                                     common::kind_and_value(*it));
    return;
  }
  bound = Checked<double>::valid(common::number_value(*it));
}

void read_threads(const Json& document, Checked<std::int64_t>& threads) {
  auto it = document.find("threads");
  if (it == document.end()) return;
  auto count = common::to_integer(*it);
  if (!count) {
    threads =
        Checked<std::int64_t>::invalid("'threads' 应为整数，而不是" + common::kind_and_value(*it));
    return;
  }
  threads = Checked<std::int64_t>::valid(std::clamp<std::int64_t>(*count, 1, 10));
}

void read_post_timeout(const Json& document, Checked<double>& timeout) {
  auto it = document.find("request_timeout");
  if (it == document.end()) return;
  if (!common::is_number_like(*it) || !(common::number_value(*it) > 0)) {
    timeout = Checked<double>::invalid("'request_timeout' 应为大于0的秒数，而不是" +
                                       common::kind_and_value(*it));
    return;
  }
  timeout = Checked<double>::valid(common::number_value(*it));
}

// A count or a number of seconds: a number of at least 0 (a whole count for
// `whole`). Anything else keeps the (whole) default, with a configuration
// warning.
template <typename Number>
void read_non_negative(const Json& document, const char* key, bool whole, Number& setting) {
  auto it = document.find(key);
  if (it == document.end()) return;
  if (it->is_number() && it->get<double>() >= 0 && (!whole || it->is_number_integer())) {
    setting = static_cast<Number>(std::min(it->get<double>(), 1e9));
    return;
  }
  common::log_warning(std::string("配置问题: '") + key + "' 必须是" +
                      (whole ? "非负整数" : "非负数") + "，使用默认值 " +
                      std::to_string(static_cast<long long>(setting)));
}

void read_four_byte_chars(const Json& document, cms::FourByteChars& setting) {
  auto it = document.find("four_byte_chars");
  if (it == document.end()) return;
  if (auto named = cms::four_byte_chars_named(*it)) {
    setting = *named;
  } else {
    common::log_warning(
        "配置问题: 'four_byte_chars' 必须是 \"auto\"、\"strip\" 或 \"keep\"，使用默认值 auto");
  }
}

void read_max_pages(const Json& document, std::optional<std::int64_t>& max_pages) {
  auto it = document.find("max_pages");
  if (it == document.end()) return;
  auto pages = common::to_integer(*it);
  if (pages && *pages > 0) {
    max_pages = pages;
  } else {
    common::log_warning("配置问题: 'max_pages' 必须是正整数，不限制页数");
  }
}

void read_log_level(const Json& document, common::Level& level) {
  auto logging = document.find("logging");
  if (logging == document.end()) return;
  if (!logging->is_object()) refuse("'logging' 应为对象，而不是" + common::kind_words(*logging));
  auto name = logging->find("level");
  if (name == logging->end()) return;
  if (!name->is_string()) refuse("'logging.level' 应为文本，而不是" + common::kind_words(*name));
  level = common::threshold_for_name(name->get<std::string>()).value_or(level);
}

// Hours that are neither a number nor "auto" are reported once, here, and the
// source runs without a window rather than failing each of its pages.
void ignore_bad_hours(const Json& entry, std::size_t number, source::SourceEntry& read) {
  try {
    read.hour_window.get();
    return;
  } catch (const common::Failure&) {
  }
  common::log_warning("配置问题: 第 " + std::to_string(number) +
                      " 个采集源的 'hours' 应为小时数或 \"auto\"，而不是" +
                      common::kind_words(entry.at("hours")) + "，不限制时间窗口");
  read.hour_window = common::Checked<std::string>::valid("");
}

void read_sources(const Json& document, Settings& settings) {
  const Json& sources = common::member_or(document, "collect_urls", Json::array());
  settings.sources_configured = common::is_set(sources);
  if (!sources.is_array()) {
    if (common::is_set(sources) || !(sources.is_string() || sources.is_object())) {
      refuse("'collect_urls' 应为列表，而不是" + common::kind_words(sources));
    }
    return;
  }
  for (const auto& entry : sources) {
    if (!entry.is_object()) {
      refuse("'collect_urls' 中的每一项都应为对象，而这一项是" + common::kind_words(entry));
    }
    settings.sources.push_back(source::read_source_entry(entry));
    ignore_bad_hours(entry, settings.sources.size(), settings.sources.back());
  }
  // A name must say which source it is: one given twice names neither.
  std::map<std::string, int> uses;
  for (const source::SourceEntry& entry : settings.sources) {
    if (!entry.name.empty()) ++uses[entry.name];
  }
  for (const auto& [name, count] : uses) {
    if (count > 1) {
      common::log_warning("配置问题: 采集源名称 '" + name + "' 被多个采集源使用，忽略此名称");
    }
  }
  for (source::SourceEntry& entry : settings.sources) {
    if (!entry.name.empty() && uses[entry.name] > 1) entry.name.clear();
  }
}

void read_proxy_pool(const Json& document, Settings& settings) {
  auto section = document.find("proxy_pool");
  if (section == document.end()) return;
  settings.proxy_pool_enabled = common::member_set(*section, "enabled");
  settings.proxy_pool =
      section->is_object()
          ? Checked<source::ProxyPoolSettings>::valid(source::read_proxy_pool_settings(*section))
          : Checked<source::ProxyPoolSettings>::invalid("'proxy_pool' 应为对象，而不是" +
                                                        common::kind_words(*section));
}

void read_state_file(const Json& document, std::optional<std::string>& state_file) {
  auto it = document.find("state_file");
  if (it == document.end() || it->is_null()) return;
  if (it->is_string()) {
    state_file = it->get<std::string>();
    return;
  }
  common::log_warning("配置问题: 'state_file' 应为文件路径文本，而不是" + common::kind_words(*it) +
                      "，使用默认位置");
}

}  // namespace

Settings read_settings(const Json& document) {
  Settings settings;
  const Json& url = common::member_or(document, "maccms_url", Json(""));
  if (common::is_set(url)) settings.maccms_url = common::text_form(url);
  if (auto key = document.find("api_key"); key != document.end()) {
    settings.api_key = cms::form_text(*key);
  }
  read_pause_bound(document, "min_request_delay", settings.min_request_delay);
  read_pause_bound(document, "max_request_delay", settings.max_request_delay);
  read_log_level(document, settings.log_level);
  read_sources(document, settings);
  read_threads(document, settings.threads);
  read_post_timeout(document, settings.request_timeout);
  read_switch(document, "form_double_encode", settings.form_double_encode);
  settings.extra_fields = cms::configured_extra_fields(document);
  read_max_pages(document, settings.max_pages);
  read_non_negative(document, "post_retries", true, settings.post_retries);
  read_non_negative(document, "site_outage_wait", false, settings.site_outage_wait);
  read_four_byte_chars(document, settings.four_byte_chars);
  settings.validation = process::read_validation_rules(document);
  settings.preparation = process::read_preparation_rules(document);
  settings.type_ids = cms::read_type_id_rules(document);
  read_switch(document, "use_proxy", settings.posts_through_proxy);
  read_proxy_pool(document, settings);
  read_state_file(document, settings.state_file);
  settings.notify = service::read_run_notice_settings(document);
  read_switch(document, "check_update", settings.check_update);
  read_switch(document, "show_ad", settings.show_ad);
  return settings;
}

RecordRules record_rules(const Settings& settings, const process::CategoryMapping& mapping,
                         std::size_t source) {
  if (auto own = settings.source_rules.find(source); own != settings.source_rules.end()) {
    const SourceRules& rules = own->second;
    return {rules.category_mapping, rules.validation, rules.preparation, rules.type_ids};
  }
  return {mapping, settings.validation, settings.preparation, settings.type_ids};
}

}  // namespace config
