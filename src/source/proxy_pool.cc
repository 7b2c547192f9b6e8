/*
 * Keeps a list of proxy URLs and draws one at random per request for one. refresh_proxies gathers
 * the configured entries and those of at most one further source, drops repeats and replaces the
 * whole list under the mutex; get_proxy sets that off once the list is too old. A file or endpoint
 * that fails is logged and adds nothing, so the new list then holds the configured entries alone.
 */
#include "source/proxy_pool.h"

#include <filesystem>
#include <unordered_set>
#include <utility>

#include "common/failure.h"
#include "common/logger.h"
#include "net/http_session.h"
#include "source/proxy_lines.h"

namespace source {

namespace {

std::vector<std::string> without_duplicates(const std::vector<std::string>& list) {
  std::vector<std::string> unique;
  std::unordered_set<std::string> seen;
  for (const auto& proxy : list) {
    // insert reports false for a URL already seen, so the first one keeps its place: a, b, a
    // becomes a, b.
    if (seen.insert(proxy).second) unique.push_back(proxy);
  }
  return unique;
}

}  // namespace

// enabled_ is read from settings_, not from the moved-from parameter, which relies on settings_
// being declared first in the class.
ProxyPool::ProxyPool(ProxyPoolSettings settings, common::Clock& clock, net::Transport& transport,
                     common::Random& random)
    : settings_(std::move(settings)),
      clock_(clock),
      transport_(transport),
      random_(random),
      enabled_(settings_.enabled) {
  if (enabled_) refresh_proxies();
}

void ProxyPool::refresh_proxies() {
  // Held through the whole gathering, endpoint request included. Threads that arrive meanwhile
  // wait here, then find a young, filled list below and return without gathering again.
  common::MutexLock lock(mutex_);
  double now = clock_.now();
  if (now - last_refresh_.load() < settings_.check_interval && !proxies_.empty()) return;
  // Stored before the gathering, so the age counts from its start and a source that fails is not
  // asked again by each get_proxy call.
  last_refresh_.store(now);

  std::vector<std::string> list = gather();
  proxies_ = without_duplicates(list);
  has_proxies_.store(!proxies_.empty());
  common::log_info("代理池更新完成，当前有 " + std::to_string(proxies_.size()) + " 个代理");
}

std::vector<std::string> ProxyPool::gather() const {
  std::vector<std::string> list = settings_.proxies;
  if (settings_.source == ProxySource::kFile) {
    append_file_proxies(list);
  } else if (settings_.source == ProxySource::kEndpoint) {
    append_endpoint_proxies(list);
  }
  return list;
}

void ProxyPool::append_file_proxies(std::vector<std::string>& list) const {
  const std::string& path = settings_.file_path;
  if (path.empty()) return;
  // With an error code exists does not throw; a path that cannot be examined gives false and is
  // reported as missing.
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    common::log_warning("代理文件 " + path + " 不存在");
    return;
  }
  std::vector<std::string> taken;
  try {
    taken = proxy_lines(read_proxy_file(path), LineEnds::kAny);
  } catch (const common::Failure& failure) {
    common::log_error("从文件加载代理失败: " + failure.message());
    return;
  }
  list.insert(list.end(), taken.begin(), taken.end());
  common::log_info("从文件 " + path + " 成功加载 " + std::to_string(taken.size()) + " 个代理");
}

void ProxyPool::append_endpoint_proxies(std::vector<std::string>& list) const {
  const std::string& url = settings_.endpoint_url;
  if (url.empty()) return;
  net::Response response;
  try {
    net::Request request;
    request.url = url;
    request.connect_timeout = request.read_timeout = settings_.endpoint_timeout;
    request.max_body_bytes = net::kReplyBodyLimit;
    response = net::HttpSession(transport_).send(request);
  } catch (const common::Failure& failure) {
    common::log_error("从API获取代理失败: " + failure.message());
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
  // With an interval of 3600 and a gathering at 1000, a call at 4700 gathers again. This must run
  // before the lock below, because refresh_proxies takes the same mutex.
  if (clock_.now() - last_refresh_.load() > settings_.check_interval) refresh_proxies();
  common::MutexLock lock(mutex_);
  // Tested again under the lock, as a gathering since the flag was read may have emptied the list.
  if (proxies_.empty()) return std::nullopt;
  return proxies_[random_.index(proxies_.size())];
}

}  // namespace source
