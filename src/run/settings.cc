#include "run/settings.h"

#include <algorithm>
#include <utility>

#include "cms/item_form.h"
#include "cms/receive_client.h"
#include "common/failure.h"
#include "common/values.h"

namespace run {

using common::Json;

namespace {

bool switch_or(const Json& document, const char* key, bool missing) {
  return common::is_set(common::member_or(document, key, Json(missing)));
}

// A pause bound must read as a number for construction to succeed, yet only
// a JSON number (or true/false) serves when the pause is drawn.
Checked<double> pause_bound(const Json& document, const char* key, double missing) {
  auto it = document.find(key);
  if (it == document.end()) return Checked<double>::valid(missing);
  if (!common::to_real(*it)) {
    throw common::Failure(std::string("could not convert '") + key +
                          "' to a number: " + common::text_form(*it));
  }
  if (!common::is_number_like(*it)) {
    return Checked<double>::invalid(std::string("'") + key + "' must be a number of seconds, not " +
                                    common::repr_form(*it));
  }
  return Checked<double>::valid(common::number_value(*it));
}

Checked<std::int64_t> thread_count(const Json& document) {
  Json value = common::member_or(document, "threads", Json(3));
  auto threads = common::to_integer(value);
  if (!threads) {
    return Checked<std::int64_t>::invalid("'threads' must be a whole number of threads, not " +
                                          common::repr_form(value));
  }
  return Checked<std::int64_t>::valid(std::clamp<std::int64_t>(*threads, 1, 10));
}

Checked<double> post_timeout(const Json& document) {
  try {
    return Checked<double>::valid(cms::request_timeout(document));
  } catch (const common::Failure& failure) {
    return Checked<double>::invalid(failure.what());
  }
}

// A count or a number of seconds: a number of at least 0 (a whole count for
// `whole`). Anything else keeps the (whole) default, with a configuration
// warning.
double non_negative(const Json& document, const char* key, double missing, bool whole) {
  auto it = document.find(key);
  if (it == document.end()) return missing;
  if (it->is_number() && it->get<double>() >= 0 && (!whole || it->is_number_integer())) {
    return std::min(it->get<double>(), 1e9);
  }
  common::log_warning(std::string("配置问题: '") + key + "' 必须是" +
                      (whole ? "非负整数" : "非负数") + "，使用默认值 " +
                      std::to_string(static_cast<long long>(missing)));
  return missing;
}

common::Level log_level(const Json& document) {
  const Json& logging = common::member_or(document, "logging", Json::object());
  if (!logging.is_object()) throw common::Failure("'logging' must be an object");
  const Json& level = common::member_or(logging, "level", Json("INFO"));
  if (!level.is_string()) throw common::Failure("'logging.level' must be a text");
  return common::threshold_for_name(level.get<std::string>()).value_or(common::Level::kInfo);
}

void read_sources(const Json& document, Settings& settings) {
  const Json& sources = common::member_or(document, "collect_urls", Json::array());
  settings.sources_configured = common::is_set(sources);
  if (!sources.is_array()) {
    if (common::is_set(sources) || !(sources.is_string() || sources.is_object())) {
      throw common::Failure("'collect_urls' must be a list, not " +
                            std::string(sources.type_name()));
    }
    return;
  }
  for (const auto& entry : sources) {
    if (!entry.is_object()) {
      throw common::Failure("every entry of 'collect_urls' must be an object, not " +
                            std::string(entry.type_name()));
    }
    settings.sources.push_back(source::read_source_entry(entry));
  }
}

}  // namespace

Settings read_settings(const Json& document) {
  Settings settings;
  const Json& url = common::member_or(document, "maccms_url", Json(""));
  settings.maccms_url = common::is_set(url) ? common::text_form(url) : "";
  settings.api_key = common::member_or(document, "api_key", Json(""));
  settings.min_request_delay = pause_bound(document, "min_request_delay", 0.5);
  settings.max_request_delay = pause_bound(document, "max_request_delay", 2.0);
  settings.log_level = log_level(document);
  read_sources(document, settings);
  settings.threads = thread_count(document);
  settings.request_timeout = post_timeout(document);
  settings.form_double_encode = switch_or(document, "form_double_encode", true);
  settings.extra_fields = cms::configured_extra_fields(document);
  if (document.contains("max_pages")) {
    auto pages = common::to_integer(document["max_pages"]);
    if (pages && *pages > 0) {
      settings.max_pages = pages;
    } else {
      common::log_warning("配置问题: 'max_pages' 必须是正整数，不限制页数");
    }
  }
  settings.post_retries = static_cast<int>(non_negative(document, "post_retries", 5, true));
  settings.site_outage_wait = non_negative(document, "site_outage_wait", 300, false);
  settings.validation = process::read_validation_rules(document);
  settings.preparation = process::read_preparation_rules(document);
  settings.type_ids = cms::read_type_id_rules(document);
  settings.posts_through_proxy = switch_or(document, "use_proxy", false);
  Json pool = common::member_or(document, "proxy_pool", Json::object());
  settings.proxy_pool_enabled = common::member_set(pool, "enabled");
  settings.proxy_pool = pool.is_object() ? Checked<Json>::valid(std::move(pool))
                                         : Checked<Json>::invalid("'proxy_pool' must be an object");
  settings.check_update = switch_or(document, "check_update", true);
  settings.show_ad = switch_or(document, "show_ad", true);
  return settings;
}

}  // namespace run
