#include "config/settings.h"

#include <algorithm>
#include <map>
#include <utility>

#include "cms/four_byte_chars.h"
#include "cms/item_form.h"
#include "common/failure.h"
#include "common/values.h"
#include "config/config_keys.h"
#include "config/refusal.h"
#include "process/content_kind.h"
#include "process/item_filters.h"
#include "source/url_rules.h"

namespace config {

using common::Json;

namespace {

[[noreturn]] void refuse(std::string message) {
  throw common::Fatal(common::FailureKind::kForm, std::move(message));
}

// The start of a refusal of the top-level `key`, from its row.
std::string should_be(std::string_view key) {
  return config::should_be(*find_key(Level::kTop, key));
}

// What start-up refuses once every key is read: a refusal of the pool's
// section first (the run met it as it built the pool), then the first value
// no run can go on with, in the order a run met them (its worker count, a
// record's filters, its type id, its post, the pause after it).
struct Refusals {
  std::optional<common::Fatal> refused;
  std::vector<std::string> run_failures;

  void throw_first() const {
    if (refused) throw *refused;
    if (!run_failures.empty()) {
      throw RunRefusal(common::FailureKind::kForm, run_failures.front());
    }
  }
};

void read_switch(const Json& document, const char* key, bool& setting) {
  if (auto it = document.find(key); it != document.end()) setting = common::is_set(*it);
}

// A pause bound must read as a number for start-up to go on at all, and
// be a JSON number (or true/false) for a run to draw pauses from it.
void read_pause_bound(const Json& document, const char* key, double& bound,
                      std::vector<std::string>& pause_failures) {
  auto it = document.find(key);
  if (it == document.end()) return;
  if (!common::to_real(*it)) {
    refuse(std::string("'") + key + "' 无法转换为数字: " + common::text_form(*it));
  }
  if (!common::is_number_like(*it)) {
    pause_failures.push_back(should_be(key) + common::kind_and_value(*it));
    return;
  }
  bound = common::number_value(*it);
}

// `post_pause`: [min, max], two numbers of 0 or more; anything else is a
// configuration problem, and records pause as feed requests do.
void read_post_pause(const Json& document, std::optional<PauseBounds>& pause) {
  auto it = document.find("post_pause");
  if (it == document.end()) return;
  auto bound = [](const Json& value) { return value.is_number() && value.get<double>() >= 0; };
  if (it->is_array() && it->size() == 2 && bound((*it)[0]) && bound((*it)[1])) {
    pause = PauseBounds{(*it)[0].get<double>(), (*it)[1].get<double>()};
    return;
  }
  common::log_warning("配置问题: 'post_pause' 应为 [最短, 最长] 两个不小于 0 的秒数，而不是" +
                      common::kind_and_value(*it) +
                      "，每条数据之后按 min_request_delay/max_request_delay 暂停");
}

void read_threads(const Json& document, std::int64_t& threads, Refusals& refusals) {
  auto it = document.find("threads");
  if (it == document.end()) return;
  auto count = common::to_integer(*it);
  if (!count)
    return refusals.run_failures.push_back(should_be("threads") + common::kind_and_value(*it));
  threads = std::clamp<std::int64_t>(*count, 1, 10);
}

void read_post_timeout(const Json& document, double& timeout, Refusals& refusals) {
  auto it = document.find("request_timeout");
  if (it == document.end()) return;
  if (!common::is_number_like(*it) || !(common::number_value(*it) > 0)) {
    return refusals.run_failures.push_back(should_be("request_timeout") +
                                           common::kind_and_value(*it));
  }
  timeout = common::number_value(*it);
}

// The re-mapping of type ids needs a default that is an integer (a missing
// one is 0): a run would fail every record with a category name.
void check_default_type_id(const Json& holder, const cms::TypeIdRules& rules, Refusals& refusals) {
  auto it = holder.find("default_type_id");
  if (!rules.enabled || it == holder.end() || common::to_integer(*it)) return;
  refusals.run_failures.push_back(should_be("default_type_id") + common::kind_and_value(*it));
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
  if (!logging->is_object()) refuse(should_be("logging") + common::kind_words(*logging));
  auto name = logging->find("level");
  if (name == logging->end()) return;
  if (!name->is_string()) {
    refuse(config::should_be(*find_key(Level::kInside, "level", "logging")) +
           common::kind_words(*name));
  }
  level = common::threshold_for_name(name->get<std::string>()).value_or(level);
}

// Hours that are neither a number nor "auto" are reported once, here; the
// source runs without a window.
void warn_bad_hours(const Json& entry, std::size_t number) {
  auto hours = entry.find("hours");
  if (hours == entry.end() || *hours == Json("auto") || source::hour_window_value(*hours)) return;
  common::log_warning("配置问题: 第 " + std::to_string(number) +
                      " 个采集源的 'hours' 应为小时数或 \"auto\"，而不是" +
                      common::kind_words(*hours) + "，不限制时间窗口");
}

// A page size the feed is asked for: an integer from 1 to 100 (MacCMS
// serves no more than 100 a page); `whose` names where it was set.
std::optional<std::int64_t> page_size_of(const Json& value, const std::string& whose) {
  if (value.is_number_integer()) {
    auto size = common::to_integer(value);
    if (size && *size >= 1 && *size <= 100) return size;
  }
  common::log_warning("配置问题: " + whose + "'page_size' 应为 1 到 100 的整数，而不是" +
                      common::kind_and_value(value) + "，按源站默认的每页条数");
  return std::nullopt;
}

// Each source asks for its own `page_size` or the top-level one. A kind
// whose feed has a fixed page size takes none; a source that sets one for
// it is told so.
void read_page_sizes(const Json& document, Settings& settings) {
  std::optional<std::int64_t> top;
  if (auto it = document.find("page_size"); it != document.end()) top = page_size_of(*it, "");
  const Json& entries = common::member_or(document, "collect_urls", Json::array());
  for (std::size_t index = 0; index < settings.sources.size(); ++index) {
    source::SourceEntry& entry = settings.sources[index];
    const std::string whose = "第 " + std::to_string(index + 1) + " 个采集源的 ";
    auto own = entries[index].find("page_size");
    const bool takes = process::describe(entry.kind).takes_page_size;
    if (own == entries[index].end()) {
      if (takes) entry.page_size = top;
    } else if (!takes) {
      common::log_warning("配置问题: " + whose + "'page_size' 已忽略: 苹果CMS的 " +
                          std::string(process::describe(entry.kind).name) +
                          " 接口不按 pagesize 分页 (只有 vod 和 manga 接口按它分页)");
    } else {
      entry.page_size = page_size_of(*own, whose);
    }
  }
}

void read_sources(const Json& document, Settings& settings) {
  const Json& sources = common::member_or(document, "collect_urls", Json::array());
  settings.sources_configured = common::is_set(sources);
  if (!sources.is_array()) {
    if (common::is_set(sources) || !(sources.is_string() || sources.is_object())) {
      refuse(should_be("collect_urls") + common::kind_words(sources));
    }
    return;
  }
  for (const auto& entry : sources) {
    if (!entry.is_object()) {
      refuse("'collect_urls' 中的每一项都应为对象，而这一项是" + common::kind_words(entry));
    }
    settings.sources.push_back(source::read_source_entry(entry));
    warn_bad_hours(entry, settings.sources.size());
  }
  read_page_sizes(document, settings);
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

void read_proxy_pool(const Json& document, Settings& settings, Refusals& refusals) {
  auto section = document.find("proxy_pool");
  if (section == document.end()) return;
  settings.proxy_pool_enabled = common::member_set(*section, "enabled");
  if (!section->is_object()) {
    refusals.refused.emplace(common::FailureKind::kForm,
                             should_be("proxy_pool") + common::kind_words(*section));
    return;
  }
  try {
    settings.proxy_pool = source::read_proxy_pool_settings(*section);
  } catch (const common::Fatal& refused) {
    refusals.refused = refused;
  }
}

// Each source's own record rules, from the top-level ones.
void read_source_settings(const Json& document, const process::CategoryMapping& top_mapping,
                          Settings& settings, Refusals& refusals) {
  const Json& sources = common::member_or(document, "collect_urls", Json::array());
  if (!sources.is_array()) return;
  const RecordRules top{top_mapping, settings.validation, settings.preparation, settings.type_ids};
  for (std::size_t index = 0; index < sources.size(); ++index) {
    check_default_type_id(sources[index], settings.type_ids, refusals);
    if (auto own = config::read_source_settings(sources[index], index + 1, top)) {
      settings.source_rules.emplace(index, std::move(*own));
    }
  }
}

void read_state_file(const Json& document, std::optional<std::string>& state_file) {
  auto it = document.find("state_file");
  if (it == document.end() || it->is_null()) return;
  if (it->is_string()) {
    state_file = it->get<std::string>();
    return;
  }
  common::log_warning("配置问题: " + should_be("state_file") + common::kind_words(*it) +
                      "，使用默认位置");
}

}  // namespace

Settings read_settings(const Json& document, const process::CategoryMapping& top_mapping) {
  Settings settings;
  Refusals refusals;
  std::vector<std::string> pause_failures;
  const Json& url = common::member_or(document, "maccms_url", Json(""));
  if (common::is_set(url)) settings.maccms_url = common::text_form(url);
  if (auto key = document.find("api_key"); key != document.end()) {
    settings.api_key = cms::form_text(*key);
  }
  read_pause_bound(document, "min_request_delay", settings.min_request_delay, pause_failures);
  read_pause_bound(document, "max_request_delay", settings.max_request_delay, pause_failures);
  read_post_pause(document, settings.post_pause);
  read_log_level(document, settings.log_level);
  read_sources(document, settings);
  read_threads(document, settings.threads, refusals);
  read_switch(document, "form_double_encode", settings.form_double_encode);
  settings.extra_fields = cms::configured_extra_fields(document);
  read_max_pages(document, settings.max_pages);
  read_non_negative(document, "post_retries", true, settings.post_retries);
  read_non_negative(document, "site_outage_wait", false, settings.site_outage_wait);
  read_four_byte_chars(document, settings.four_byte_chars);
  settings.validation = process::read_validation_rules(document);
  if (auto problem = process::filter_problem(document)) refusals.run_failures.push_back(*problem);
  settings.preparation = process::read_preparation_rules(document);
  settings.type_ids = cms::read_type_id_rules(document);
  check_default_type_id(document, settings.type_ids, refusals);
  read_switch(document, "use_proxy", settings.posts_through_proxy);
  read_proxy_pool(document, settings, refusals);
  read_state_file(document, settings.state_file);
  settings.notify = service::read_run_notice_settings(document);
  read_switch(document, "check_update", settings.check_update);
  read_switch(document, "show_ad", settings.show_ad);
  read_source_settings(document, top_mapping, settings, refusals);
  read_post_timeout(document, settings.request_timeout, refusals);
  refusals.run_failures.insert(refusals.run_failures.end(), pause_failures.begin(),
                               pause_failures.end());
  refusals.throw_first();
  return settings;
}

PauseBounds pause_after_record(const Settings& settings) {
  return settings.post_pause.value_or(
      PauseBounds{settings.min_request_delay, settings.max_request_delay});
}

RecordRules record_rules(const Settings& settings, const process::CategoryMapping& mapping,
                         std::size_t source) {
  if (auto own = settings.source_rules.find(source); own != settings.source_rules.end()) {
    const SourceSettings& rules = own->second;
    return {rules.category_mapping, rules.validation, rules.preparation, rules.type_ids};
  }
  return {mapping, settings.validation, settings.preparation, settings.type_ids};
}

}  // namespace config
