#include <string>

#include "common/failure.h"
#include "common/logger.h"
#include "common/values.h"
#include "run/collector.h"
#include "source/browser_identity.h"
#include "source/feed_decoding.h"
#include "source/feed_fetch.h"
#include "source/pagination.h"
#include "source/proxy_choice.h"
#include "source/source_entry.h"

namespace run {

using common::Json;

namespace {

constexpr double kFeedTimeoutSeconds = 30;

}  // namespace

Json MacCmsCollector::collect_data(const std::string& url, const Json& remark) {
  if (url.empty()) {
    common::log_error("采集URL为空");
    return Json::array();
  }
  common::log_info("开始采集: " + url);
  try {
    source::SourceSettings settings = source::find_source_settings(
        common::member_or(config_, "collect_urls", Json::array()), url);
    net::Request request = feed_request(url, settings);
    common::log_debug("请求URL: " + url);

    std::optional<Json> decoded = source::fetch_feed_page(*session_, request);
    if (!decoded) return Json::array();

    source::FoundList found = source::find_list(*decoded);
    source::apply_class(*decoded, found);
    if (!found.items || found.items->empty()) {
      common::log_warning("未从响应中提取到有效数据列表");
      return Json::array();
    }
    source::describe_first_item(*found.items);
    common::log_info("成功采集 " + std::to_string(found.items->size()) + " 条数据");

    Json* items = found.items;
    // A record that cannot be prepared stays as it is here; the worker
    // prepares the page again and counts that record as failed.
    if (common::is_set(remark)) {
      items = &_process_collected_data(*items, remark, [](std::size_t, const std::exception&) {});
    }

    if (const Json* page = source::page_object(*decoded)) {
      _handle_pagination(url, *page, remark, settings.hours);
    }
    return std::move(*items);
  } catch (const std::exception& failure) {
    common::log_error("采集数据异常: " + common::describe(failure));
    common::log_debug(common::stack_trace(failure));
    return Json::array();
  }
}

net::Request MacCmsCollector::feed_request(const std::string& url,
                                           const source::SourceSettings& settings) {
  net::Request request;
  request.url = url;
  request.headers = source::feed_headers(_get_random_ua(), _get_base_url(url));
  request.connect_timeout = kFeedTimeoutSeconds;
  request.read_timeout = kFeedTimeoutSeconds;
  request.proxy =
      source::choose_proxy(settings_.proxy_pool_enabled, settings.use_proxy, *proxy_pool_);
  return request;
}

void MacCmsCollector::_handle_pagination(const std::string& url, const Json& data,
                                         const Json& remark, const Json& hours) {
  // Failures of the comparison belong to the page and reach collect_data.
  std::optional<source::NextPage> next = source::next_page(data);
  if (!next) return;
  try {
    std::string next_url = source::next_page_url(url, next->number);
    // A feed that ignores `pg`, or a "pg=" without digits, would give the
    // same URL again and again.
    if (!remember_queued_url(next_url)) {
      common::log_warning("下一页任务已在本次运行中添加过，不再重复添加: " + next_url);
      return;
    }
    common::log_debug("添加下一页任务: " + next_url + " (第" + common::text_form(next->number) +
                      "页 / 共" + std::to_string(next->page_count) + "页)");
    task_queue_.put(CollectTask{next_url, "collect", remark, hours, CurrentPage::source()});
  } catch (const std::exception& failure) {
    common::log_error("处理分页失败: " + common::describe(failure));
  }
}

std::string MacCmsCollector::_get_random_ua() { return source::random_user_agent(); }

std::string MacCmsCollector::_get_base_url(const std::string& url) { return source::base_url(url); }

}  // namespace run
