#include "source/proxy_pool.h"

#include <filesystem>
#include <unordered_set>

#include "common/failure.h"
#include "common/logger.h"
#include "common/random.h"
#include "common/values.h"
#include "net/http_session.h"
#include "source/proxy_lines.h"

namespace source {

using common::Json;

namespace {

// The configured proxy URLs in order. Values that are not texts are not
// proxy URLs and are left out.
std::vector<std::string> configured_proxies(const Json& configured) {
  std::vector<std::string> list;
  if (!configured.is_array()) return list;
  for (const auto& entry : configured) {
    if (entry.is_string()) list.push_back(entry.get<std::string>());
  }
  return list;
}

// An array or an object among the configured proxies cannot be compared as
// a proxy URL: the duplicate removal refuses it.
void refuse_unhashable(const Json& configured) {
  if (!configured.is_array()) return;
  for (const auto& entry : configured) {
    if (entry.is_array() || entry.is_object()) {
      throw common::Failure("a proxy must be a text, not " + std::string(entry.type_name()));
    }
  }
}

std::vector<std::string> without_duplicates(const std::vector<std::string>& list) {
  std::vector<std::string> unique;
  std::unordered_set<std::string> seen;
  for (const auto& proxy : list) {
    if (seen.insert(proxy).second) unique.push_back(proxy);
  }
  return unique;
}

// The time-out of the endpoint request: a positive number of seconds.
double endpoint_timeout(const Json& value) {
  if (!value.is_number() || !(value.get<double>() > 0)) {
    throw std::invalid_argument("invalid timeout value: " + common::text_form(value));
  }
  return value.get<double>();
}

}  // namespace

ProxyPool::ProxyPool(const Json& settings, common::Clock& clock, net::Transport& transport)
    : settings_(settings.is_object() ? settings : Json::object()),
      clock_(clock),
      transport_(transport),
      enabled_(common::member_set(settings_, "enabled")) {
  if (enabled_) refresh_proxies();
}

double ProxyPool::check_interval() const {
  const Json& value = common::member_or(settings_, "check_interval", Json(3600));
  if (!common::is_number_like(value)) {
    throw common::Failure("'check_interval' must be a number of seconds, not " +
                          std::string(value.type_name()));
  }
  return common::number_value(value);
}

void ProxyPool::refresh_proxies() {
  std::lock_guard<std::mutex> guard(mutex_);
  double now = clock_.now();
  if (now - last_refresh_.load() < check_interval() && !proxies_.empty()) return;
  last_refresh_.store(now);

  std::vector<std::string> list = gather();
  refuse_unhashable(common::member_or(settings_, "proxies", Json::array()));
  proxies_ = without_duplicates(list);
  has_proxies_.store(!proxies_.empty());
  common::log_info("代理池更新完成，当前有 " + std::to_string(proxies_.size()) + " 个代理");
}

std::vector<std::string> ProxyPool::gather() const {
  std::vector<std::string> list =
      configured_proxies(common::member_or(settings_, "proxies", Json::array()));
  const Json& source_kind = common::member_or(settings_, "proxy_source", Json());
  if (source_kind == "txt") {
    append_file_proxies(list);
  } else if (source_kind == "api") {
    append_endpoint_proxies(list);
  }
  return list;
}

void ProxyPool::append_file_proxies(std::vector<std::string>& list) const {
  const Json& path_value = common::member_or(settings_, "proxy_txt_path", Json("proxies.txt"));
  if (!common::is_set(path_value)) return;
  std::string path = common::text_form(path_value);
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    common::log_warning("代理文件 " + path + " 不存在");
    return;
  }
  std::vector<std::string> taken;
  try {
    taken = proxy_lines(read_proxy_file(path), LineEnds::kAny);
  } catch (const std::exception& failure) {
    common::log_error("从文件加载代理失败: " + common::describe(failure));
    return;
  }
  list.insert(list.end(), taken.begin(), taken.end());
  common::log_info("从文件 " + path + " 成功加载 " + std::to_string(taken.size()) + " 个代理");
}

void ProxyPool::append_endpoint_proxies(std::vector<std::string>& list) const {
  const Json& url_value = common::member_or(settings_, "proxy_api_url", Json());
  if (!common::is_set(url_value)) return;
  std::string url = common::text_form(url_value);
  net::Response response;
  try {
    net::Request request;
    request.url = url;
    request.connect_timeout = request.read_timeout =
        endpoint_timeout(common::member_or(settings_, "timeout", Json(10)));
    request.max_body_bytes = net::kReplyBodyLimit;
    response = net::HttpSession(transport_).send(request);
  } catch (const std::exception& failure) {
    common::log_error("从API获取代理失败: " + common::describe(failure));
    return;
  }
  if (response.failed()) {
    common::log_error("从API获取代理失败: " + response.error->message);
    return;
  }
  if (response.status != 200) {
    common::log_warning("从API获取代理失败，状态码: " + std::to_string(response.status));
    return;
  }
  std::vector<std::string> taken = proxy_lines(response.text(), LineEnds::kLfOnly);
  list.insert(list.end(), taken.begin(), taken.end());
  common::log_info("从API " + url + " 成功加载 " + std::to_string(taken.size()) + " 个代理");
}

std::optional<std::string> ProxyPool::get_proxy() {
  if (!enabled_ || !has_proxies_.load()) return std::nullopt;
  if (clock_.now() - last_refresh_.load() > check_interval()) refresh_proxies();
  std::lock_guard<std::mutex> guard(mutex_);
  if (proxies_.empty()) return std::nullopt;
  return proxies_[common::random_index(proxies_.size())];
}

std::vector<std::string> ProxyPool::proxies() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return proxies_;
}

}  // namespace source
