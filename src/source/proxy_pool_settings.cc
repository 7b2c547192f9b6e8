#include "source/proxy_pool_settings.h"

#include <utility>

#include "common/failure.h"
#include "common/values.h"

namespace source {

using common::Json;

namespace {

// Refused only in a pool that is on: an off pool never uses the value.
void refuse(bool enabled, std::string message) {
  if (enabled) throw common::Fatal(common::FailureKind::kForm, std::move(message));
}

// An array or an object among the proxies cannot be compared as a proxy
// URL; other values that are not texts are left out.
std::vector<std::string> configured_proxies(const Json& configured, bool enabled) {
  std::vector<std::string> list;
  if (!configured.is_array()) return list;
  for (const auto& entry : configured) {
    if (entry.is_array() || entry.is_object()) {
      refuse(enabled, "代理应为文本，而不是" + common::kind_words(entry));
      return {};
    }
    if (entry.is_string()) list.push_back(entry.get<std::string>());
  }
  return list;
}

// A path or URL: its text form when set, else empty.
std::string set_text(const Json& value) {
  return common::is_set(value) ? common::text_form(value) : std::string();
}

}  // namespace

ProxyPoolSettings read_proxy_pool_settings(const Json& section) {
  ProxyPoolSettings settings;
  if (!section.is_object()) return settings;
  settings.enabled = common::member_set(section, "enabled");
  if (auto it = section.find("proxies"); it != section.end()) {
    settings.proxies = configured_proxies(*it, settings.enabled);
  }
  if (auto it = section.find("check_interval"); it != section.end()) {
    if (common::is_number_like(*it)) {
      settings.check_interval = common::number_value(*it);
    } else {
      refuse(settings.enabled, "'check_interval' 应为秒数，而不是" + common::kind_words(*it));
    }
  }
  const Json& kind = common::member_or_null(section, "proxy_source");
  if (kind == "txt") settings.source = ProxySource::kFile;
  if (kind == "api") settings.source = ProxySource::kEndpoint;
  if (auto it = section.find("proxy_txt_path"); it != section.end()) {
    settings.file_path = set_text(*it);
  }
  settings.endpoint_url = set_text(common::member_or_null(section, "proxy_api_url"));
  if (auto it = section.find("timeout"); it != section.end()) {
    if (it->is_number() && it->get<double>() > 0) {
      settings.endpoint_timeout = it->get<double>();
    } else {
      // Used only to ask the endpoint of a pool that is on.
      refuse(settings.enabled && settings.source == ProxySource::kEndpoint &&
                 !settings.endpoint_url.empty(),
             "'timeout' 应为大于0的秒数，而不是" + common::kind_and_value(*it));
    }
  }
  return settings;
}

}  // namespace source
